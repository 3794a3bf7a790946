// What the project wizard asks of git for a new project: a repository and its
// first commit. Source control provides it (Service<IProjectGitService>() in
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
};
