// The music editor on a generated song of 8,192 rows (every channel filled,
// a command every 4th row, 32 instruments), real widgets offscreen: opening,
// a full repaint of the grid, a cursor move, one typed cell, an undo, the
// whole-song check and a save. Median of several rounds, as "NAME VALUE ms".
#include "music/widgets/uMusicEditor.h"
#include "music/widgets/uMusicGrids.h"
#include "shell/uProjectManager.h"

#include "../stopwatch.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {
// Each round gets its own form and its own sample in every vector. Five is odd, so the sorted
// samples have a true middle one.
constexpr int kRounds = 5;

// Ordered JSON keeps the keys in the order they are added. Nothing here is random, so a given row
// count gives the same bytes on each run.
QByteArray Song(int rows) {
    nlohmann::ordered_json doc = {{"version", 1}, {"format", "tracker"}, {"tickMs", 60}, {"rowTicks", 8}};
    auto& ins = doc["instruments"] = nlohmann::ordered_json::array();
    for (int i = 0; i < 32; ++i)
        ins.push_back({{"id", i}, {"name", "Inst " + std::to_string(i)}, {"type", i % 4 == 3 ? "noise" : "tone"}, {"volume", 150}});
    auto& list = doc["rows"] = nlohmann::ordered_json::array();
    for (int r = 0; r < rows; ++r) {
        nlohmann::ordered_json row;
        // Notes stay within 36 to 95 and the channels start 7 apart: row 0 has 36, 43, 50 and 57.
        for (int c = 0; c < 4; ++c)
            row["ch" + std::to_string(c)] = {{"note", 36 + (r + c * 7) % 60}, {"inst", (r + c) % 32}, {"volume", 180}, {"dur", 4}};
        row["noise"] = {{"period", 1 + r % 12}, {"inst", 3}};
        // The extra pair of braces makes cmds an array holding one object. As r is a multiple of 4
        // here, tickMs takes 50, 54, 58, 62 and 66 in turn.
        if (r % 4 == 0) row["cmds"] = {{{"type", "tempo"}, {"tickMs", 50 + r % 20}, {"tick", 0}}};
        list.push_back(row);
    }
    return QByteArray::fromStdString(doc.dump());
}

void print(const char* name, double ms) { std::printf("%s %.3f ms\n", name, ms); }
}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("song.kms");
    {
        // The inner block destroys f, which flushes and closes the file before a form opens it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(Song(8192));
    }
    std::vector<double> open, repaint, cursor, commit, undo, validate, save;
    for (int round = 0; round < kRounds; ++round) {
        TFormMusicEditor form;
        form.resize(1373, 800);
        form.show();
        TProjectNode node;
        node.ID = 1;
        node.NodeType = pntMusic;
        node.Name = "song.kms";
        node.FullPath = path;
        open.push_back(timed_ms([&] { form.OpenFile(&node); }));
        TMusicEditorTabData* tab = form.ActiveTab();
        QTableView* grid = tab->Tracker;
        grid->resize(1373, 800);
        // Pending show, layout and paint events are handled here, so that they don't land in the
        // first timed repaint.
        app.processEvents();
        grid->verticalScrollBar()->setValue(4000);
        tab->Sheet.SetCursor(5, 4005);
        tab->Sheet.selection = {1, 4003, 8, 4010};
        // repaint() paints before it returns, whereas update() would only queue the work and leave
        // it outside the timer.
        repaint.push_back(timed_ms([&] { grid->viewport()->repaint(); }));
        cursor.push_back(timed_ms([&] {
            grid->setCurrentIndex(tab->TrackerModel->index(8000, 1));
            grid->viewport()->repaint();
        }));
        // setData with EditRole enters the text through the model, with no cell editor opened. It
        // must come before the undo below, which needs an edit to take back.
        commit.push_back(timed_ms([&] {
            tab->TrackerModel->setData(tab->TrackerModel->index(8000, 1), "C-5", Qt::EditRole);
            grid->viewport()->repaint();
        }));
        undo.push_back(timed_ms([&] {
            // sendEvent calls the handler directly, so the key may live on the stack and the undo
            // is finished when the repaint starts.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
            QApplication::sendEvent(grid, &key);
            grid->viewport()->repaint();
        }));
        validate.push_back(timed_ms([&] { tab->Sheet.ValidateSong(); }));
        tab->Sheet.SetTempo(61);
        save.push_back(timed_ms([&] { form.SaveTab(tab); }));
        // The tabs are closed while node still exists: locals go in reverse order, so node is
        // destroyed before form.
        form.CloseAllFiles();
    }
    print("music.open_8192", median(open));
    print("music.repaint", median(repaint));
    print("music.cursor_move", median(cursor));
    print("music.commit_cell", median(commit));
    print("music.undo", median(undo));
    print("music.validate_8192", median(validate));
    print("music.save_8192", median(save));
    return 0;
}
