// What the project wizard asks of git for a new project: a repository and its
// first commit; and what the project's life asks of the Version Control window. Source control provides it (Service<IProjectGitService>() in
// shell/uIdeSubsystem.h); the stand-in runs git itself, through the same
// process set-up.
#pragma once

#include <QString>
#include <QStringList>

class IProjectGitService {
public:
    virtual ~IProjectGitService() = default;
    virtual bool InitRepository(const QString& folder);
    // Stages what git does not ignore and commits it; a machine without an
    // identity of its own commits under fallbackAuthor.
    virtual bool CreateInitialCommit(const QString& folder, const QString& message, const QString& fallbackAuthor);
    // The Version Control window reads the project again; false when it
    // does not exist.
    virtual bool ReloadSourceControl() { return false; }
};
