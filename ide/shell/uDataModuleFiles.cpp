#include "shell/uDataModuleFiles.h"

#include <QDir>
#include <QFileInfo>

namespace uDataModuleFiles {
const QStringList& IconListFiles() {
    static const QStringList files = {
        "Code File_48px.png", "Folder_48px.png", "Close Window_48px.png", "Cut_48px.png", "Play_48px.png",
        "Stop_48px.png", "Gears_48px.png", "About_48px.png", "Open_48px.png", "Save_48px.png",
        "Image_48px.png", "Search_48px.png", "Grid View_48px.png", "DirverChip.png", "Console_48px.png",
        "Refresh_28px.png", "Error_48px.png", "Warning_20px.png", "Info_48px.png", "Copy_48px.png",
        "Paste_48px.png"};
    return files;
}

const QStringList& IconNodeListFiles() {
    static const QStringList files = {
        "SuggestText.png", "Full Image_48px.png", "Code_48px.png", "Ghost_48px.png", "Hierarchy_48px.png",
        "SuggestClass.png", "SuggestConstant.png", "SuggestError.png", "SuggestKeyword.png",
        "SuggestMethod.png", "SuggestModule.png", "SuggestFunction.png", "SuggestProperty.png",
        "SuggestVar.png", "SuggestFModule.png", "SuggestLibFunction.png", "SuggestStdFunction.png",
        "SuggestEnum.png", "SuggestOperator.png"};
    return files;
}

const QStringList& TodoIconFiles() {
    static const QStringList files = {"TodoFixme.png",    "TodoBug.png",      "TodoWarning.png", "TodoTodo.png",
                                      "TodoHack.png",     "TodoTemp.png",     "TodoNote.png",    "TodoOptimize.png",
                                      "TodoRefactor.png", "Code File_48px.png", "Refresh_28px.png"};
    return files;
}

const QStringList& RibbonImageFiles() {
    static const QStringList files = [] {
        QStringList list;
        for (int i = 0; i < 40; ++i) list << QString("Ribbon/%1.png").arg(i, 2, 10, QChar('0'));
        return list;
    }();
    return files;
}

QString IconPath(const QString& programFolder, const QString& name) {
    const QString beside = QDir(programFolder).filePath("Icons/" + name);
    if (QFileInfo::exists(beside)) return beside;
    const QString above = QDir::cleanPath(QDir(programFolder).filePath("../Icons/" + name));
    return QFileInfo::exists(above) ? above : beside;
}
}  // namespace uDataModuleFiles
