// The music editor's control of the preview: one player at a time on the
// preview output, started by Play, a loop selection or an audition, followed
// by the timer (playing row, meters, keyboard lights) and stopped by Stop, the
// song's end or closing its tab. No widgets: the window answers the view's
// hooks.
#pragma once

#include "music/InstrumentJson.h"
#include "music/MusicPreviewSeams.h"
#include "music/TrackerSheet.h"

#include <QString>
#include <functional>
#include <memory>

struct TPreviewView {
    std::function<void(const QString& text, std::uint32_t colour)> indicate;
    std::function<void(TTrackerSheet& sheet)> repaintGrid;
    std::function<IVirtualKeyboard*(TTrackerSheet& sheet)> keyboardOf;
    // The grid's top row and its visible row count; scrollTo sets the top row.
    std::function<void(TTrackerSheet& sheet, int& topRow, int& visibleRows)> visibleRows;
    std::function<void(TTrackerSheet& sheet, int topRow)> scrollTo;
    std::function<void()> repaintStatusBar;
    std::function<void(bool down)> setPlayButton;
    std::function<void(bool playing)> updatePauseButton;
};

class TMusicPreviewControl {
public:
    explicit TMusicPreviewControl(std::shared_ptr<IPreviewOutput> output);
    ~TMusicPreviewControl();

    TPreviewView view;
    // The open project's folder and active board profile id, asked at each start.
    std::function<void(QString& projectFolder, QString& profileId)> boardProfile;

    bool OpenPreviewDevice();
    QString SampleRateText() const;
    void Play(TTrackerSheet& sheet);
    void PlayLoopSelection(TTrackerSheet& sheet);
    void PauseOrResume();
    void Stop();
    void AuditionInstrument(TTrackerSheet* sheet, int id, int note, bool follow);
    // A note of the keyboard or the note keys; instrumentId -1 when none is chosen.
    void PlayKeyboardNote(TTrackerSheet* sheet, int note, int instrumentId, bool editing);
    void DialogPreviewNote(TTrackerSheet* active, const InstrumentJson::TInstrumentRecord& instrument, int note);
    void DialogPreviewStop();
    // The MIDI import dialog's Preview: plays the converted JSON without a tab.
    // False with the output's error text when the device does not open.
    bool PlayImportPreview(const QString& json, QString& error);
    void StopPreview();
    void TimerTick();
    void ApplyMuteSolo(TTrackerSheet& sheet);
    void ToggleMute(TTrackerSheet& sheet, int channel);
    void ToggleSolo(TTrackerSheet& sheet, int channel);
    // Before a tab goes: the sound stops first when it is the one playing.
    void SheetClosing(TTrackerSheet& sheet);

    IPreviewOutput& Output() { return *output; }
    bool HasPlayer() const { return player != nullptr; }
    bool Audition() const { return audition; }
    TTrackerSheet* Previewed() const { return previewed; }
    int PlayingRow() const { return playingRow; }
    int Level(int channel) const { return channel >= 0 && channel < 5 ? levels[channel] : 0; }
    int TimerInterval() const { return timerInterval; }
    bool TimerEnabled() const { return timerEnabled; }

private:
    void Indicate(const QString& text, std::uint32_t colour);
    void IndicateAudioFailure(const QString& text);
    bool StartSong(TTrackerSheet& sheet);
    bool StartPlayer(std::unique_ptr<TSongDef> song, const QString& prefix);
    void ClearLevels();
    std::shared_ptr<IPreviewOutput> output;  // shared by the whole program
    std::shared_ptr<IPreviewPlayer> player;
    bool audition = false;
    TTrackerSheet* previewed = nullptr;
    int playingRow = -1;
    int levels[5] = {};
    int timerInterval = 200;
    bool timerEnabled = true;
};
