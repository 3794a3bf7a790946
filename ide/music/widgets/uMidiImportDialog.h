// The options dialog of the MIDI import: quantisation, voices, the switches,
// and one target per MIDI channel next to what the file holds on it.
#pragma once

#include "music/widgets/uMusicEditorSeams.h"

bool ShowMidiImportDialog(QWidget* owner, const QString& path, const QString& songName,
                          const uMusicEditorSeams::TMidiFileSummary& file, TMidiImportOptions& options);
