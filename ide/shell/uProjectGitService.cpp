/*
 * Forwards the two git requests to the free functions of uProjectCreation and returns their
 * results, keeping no state of its own.
 */
#include "shell/uProjectGitService.h"

#include "shell/uProjectCreation.h"

bool IProjectGitService::InitRepository(const QString& folder) { return uProjectCreation::GitInitRepository(folder); }

bool IProjectGitService::CreateInitialCommit(const QString& folder, const QString& message,
                                             const QString& fallbackAuthor) {
    return uProjectCreation::GitCreateInitialCommit(folder, message, fallbackAuthor);
}
