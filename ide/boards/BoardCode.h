// Board code: what a board needs before any program runs on it, kept beside
// its hardware profile, copied into the project's Code/Boards, and reached by
// a program through the generated Code/Board.gen.kvo, which the build writes
// for the board it builds for while some code file imports it.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TProjectNode;
struct TESP32Device;

namespace BoardCode {
// The project's main file when it is a code file; null without a project.
TProjectNode* MainCodeNode();
// An import is read beside the importing file: only a file of Code can
// import Board.gen.kvo.
bool SeesBoardGen(const QString& codeFile);
QString BoardCodeFileName(const QString& hwProfileName, const QString& deviceName);
QString ProjectBoardCodePath(const QString& projectFolder, const QString& boardFile);
QString BoardGenPath(const QString& projectFolder);
// Empty for a blank name, and for one that is no file name of HWProfiles
// (a "/", "\" or ".."), which is logged and ignored.
QString HWProfileBoardCodePath(const QString& profileName);
QString BoardCodeBesideProfile(const QString& profileFile);

bool ReadTextFile(const QString& path, QByteArray& text);
// Through a file beside it renamed over it: a failed write keeps the old file.
bool WriteTextFile(const QString& path, const QByteArray& text);

QByteArray NewBoardCodeText(const QString& deviceName);
QByteArray BoardGenText(const QString& projectFolder, const QString& targetId, const QString& boardName,
                        const QString& boardFile);

bool IsImportLine(const QByteArray& line);
bool IsBoardGenImportLine(const QByteArray& line);
bool ImportsBoardGen(const QByteArray& text);
QByteArray LineBreakOf(const QByteArray& text);
QList<QByteArray> SplitLines(const QByteArray& text);
bool AddBoardGenImport(const QByteArray& text, QByteArray& result);
bool RemoveBoardGenImport(const QByteArray& text, QByteArray& result);

// 0 no board file, 1 already in the project, 2 copied from the profile, 3 the copy failed.
int EnsureProjectBoardCode(const QString& projectFolder, const QString& boardFile, const QString& profileCodePath);
bool FindProjectDevice(const QString& targetId, TESP32Device& device);
TProjectNode* AddBoardFileToProject(const QString& fullPath, bool intoBoards);
// The code files of the project (ProjectCodeScan's list); the subsystem installs it.
void SetCodeFileLister(std::function<QStringList()> lister);
bool AnyFileImportsBoardGen();
// The name of the code file that imports Board.gen.kvo (the main file first); empty when none.
QString FileImportingBoardCode();
// The build step: Board.gen.kvo for the build target while something imports it.
void UpdateBoardCode(bool force);
QString BoardCodeLocation(const QString& hwProfileName, const QString& deviceName);
// The window's check box: the main file's editor tab gains or loses the
// import line (one undo step, not saved). False with the message to show.
bool SetBoardCodeImport(bool add, QString& message);
// Edit Board Code: the project's Code/Boards file of the board (made from the
// profile's code or the template the first time) opened in the editor.
bool OpenBoardCode(const QString& hwProfileName, const QString& deviceName, QString& message);
bool SaveBoardCodeToProfile(const QString& projectFolder, const QString& boardFile, const QString& sourceFile,
                            const QString& hwProfileFile);
}  // namespace BoardCode
