// Project resources dragged from the explorer onto code: an import, a sprite
// load, or through a small menu the load of what the build makes of an image,
// a tile map or a piece of music.
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "shell/uProjectManager.h"

#include <QCursor>
#include <QFileInfo>
#include <QMenu>

namespace {
using S = QsciScintillaBase;

// Null when no project manager exists or the id finds no node, so callers test one result for both
// cases.
TProjectNode* nodeById(std::int32_t id) { return ProjectManager ? ProjectManager->FindNodeById(id) : nullptr; }

// Works on a copy, because QString::replace changes the string in place and the node's path must
// stay as it is.
QString projectPath(const TProjectNode* node) { return QString(node->FilePathRelative).replace('\\', '/'); }

QString withExtension(const QString& path, const QString& ending) {
    const int slash = path.lastIndexOf('/'), dot = path.lastIndexOf('.');
    // A dot counts only after the last slash. "Maps/level.tmx" with "_tiles.gmap" becomes
    // "Maps/level_tiles.gmap", while "Maps.v2/level" keeps its folder's dot and just gets the
    // ending appended.
    return (dot > slash ? path.left(dot) : path) + ending;
}
}  // namespace

void TFormSourceCode::createDropMenus() {
    auto menu = [this](const char* name, std::initializer_list<std::pair<const char*, TDropChoice>> items) {
        auto* m = new QMenu(this);
        m->setObjectName(name);
        for (auto [text, choice] : items) {
            // The init-capture copies the choice, since a structured binding cannot be captured by
            // its bare name before C++20.
            QAction* a = m->addAction(text, this, [this, choice = choice] { InsertDroppedReference(choice); });
            a->setData(int(choice));
        }
        return m;
    };
    pmDragDropImage = menu("pmDragDropImage", {{"Insert as Bitmap.load", dcBitmap}, {"Insert as Path", dcImagePath}});
    pmDragDropTilemap = menu("pmDragDropTilemap", {{"Load tiles map", dcTiles}, {"Load cells map", dcCells}});
    pmDragDropMusic = menu("pmDragDropMusic", {{"Insert as Sound.loadMusic", dcMusicLoad},
                                               {"Insert as load + play", dcMusicLoadPlay},
                                               {"Insert as Path", dcMusicPath}});
}

bool TFormSourceCode::EditorDragOver(std::int32_t nodeId) const {
    const TProjectNode* node = nodeById(nodeId);
    // A range test, so it depends on the order of the enum: a type added between pntCode and
    // pntMusic is accepted here and, without a case of its own, gets the music menu in
    // EditorDragDrop.
    return node && node->NodeType >= pntCode && node->NodeType <= pntMusic;
}

// The empty selection comes first, so REPLACESEL inserts at the drop point and does not overwrite
// what was selected. The text goes over as a zero-terminated string.
void TFormSourceCode::insertAtDrop(TCodeEdit* editor, long position, const QByteArray& text) {
    editor->SendScintilla(S::SCI_SETEMPTYSELECTION, position);
    editor->SendScintilla(S::SCI_REPLACESEL, static_cast<unsigned long>(0), text.constData());
    editor->setFocus();
}

void TFormSourceCode::EditorDragDrop(TCodeEdit* editor, QPoint point, std::int32_t nodeId) {
    TProjectNode* node = nodeById(nodeId);
    // EditorDragOver also rejects a null node, so the node can be used freely below.
    if (!editor || !EditorDragOver(nodeId)) return;
    long position = editor->SendScintilla(S::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(point.x()), long(point.y()));
    position = std::max(0L, position);
    const QString path = projectPath(node);
    switch (node->NodeType) {
    case pntCode: {
        // Drops the five characters of "Code/": "Code/util/math.kvo" is imported as
        // "util/math.kvo".
        const QString name = path.startsWith("Code/", Qt::CaseInsensitive) ? path.mid(5) : path;
        // The file's own line break, not a fixed CR LF.
        insertAtDrop(editor, position, "import \"" + name.toUtf8() + "\"" + editor->LineBreak());
        break;
    }
    case pntSprite: insertAtDrop(editor, position, "Sprite.load(\"" + path.toUtf8() + "\")"); break;
    default: {
        // popup() returns before an item is chosen, so the drop is remembered here for
        // InsertDroppedReference. The id is kept and not the pointer, and the node is looked up
        // again then.
        droppedNodeId = nodeId;
        dropPosition = position;
        QMenu* menu = node->NodeType == pntImage ? pmDragDropImage : node->NodeType == pntTilemap ? pmDragDropTilemap
                                                                                                  : pmDragDropMusic;
        menu->popup(QCursor::pos());
        break;
    }
    }
}

void TFormSourceCode::InsertDroppedReference(TDropChoice choice) {
    TProjectNode* node = nodeById(droppedNodeId);
    TCodeEditorTabData* tab = GetActiveTab();
    // Cleared before the early return, so a drop is used up by the first choice made for it.
    droppedNodeId = -1;
    if (!node || !tab || !tab->Editor) return;
    TCodeEdit* e = tab->Editor;
    const QString path = projectPath(node);
    const QByteArray eol = e->LineBreak();
    QByteArray text;
    switch (choice) {
    case dcBitmap: text = "Bitmap.load(\"" + withExtension(path, ".bmp").toUtf8() + "\")"; break;
    case dcImagePath: text = "\"" + withExtension(path, ".bmp").toUtf8() + "\""; break;
    case dcTiles: text = "GridMap.load(\"" + withExtension(path, "_tiles.gmap").toUtf8() + "\")"; break;
    case dcCells: text = "GridMap.load(\"" + withExtension(path, "_cells.gmap").toUtf8() + "\")"; break;
    case dcMusicLoad: text = "Sound.loadMusic(\"" + withExtension(path, ".kmu").toUtf8() + "\")"; break;
    case dcMusicPath: text = "\"" + withExtension(path, ".kmu").toUtf8() + "\""; break;
    case dcMusicLoadPlay: {
        // Later lines line up with the line the text starts in.
        const QByteArray line = e->LineBytes(e->LineOfPosition(dropPosition));
        QByteArray indent;
        for (char c : line) {
            if (c != ' ' && c != '\t') break;
            indent += c;
        }
        // The first line gets no indent, as it starts at the drop point. Dropped in a line
        // indented by four spaces, the playMusic line gets eight and "end" gets four.
        text = "if (Sound.loadMusic(\"" + withExtension(path, ".kmu").toUtf8() + "\")) then" + eol + indent +
               "    Sound.playMusic(true)" + eol + indent + "end";
        break;
    }
    }
    // The text may have become shorter while the menu was open, so the position is held to the
    // present length.
    insertAtDrop(e, std::min(dropPosition, long(e->SendScintilla(S::SCI_GETLENGTH))), text);
}
