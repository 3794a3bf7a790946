// The recent-projects list kept in the per-user recents.cfg: most recent
// first, at most 15, one entry per project folder.
#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

struct TRecentProjectInfo {
    QString Name;
    QString Path;         // without a trailing separator
    QDateTime Timestamp;  // local time; invalid stands for time 0
};

using TRecentProjectList = std::vector<TRecentProjectInfo>;

namespace uSettingsManagerIDE {
constexpr int MaxRecentProjects = 15;

QString RecentsFilePath();
// A missing or damaged file gives the entries read before the damage.
TRecentProjectList LoadRecentProjects();
// Written through a temporary file and a rename; a failure raises EIdeError.
void SaveRecentProjects(const TRecentProjectList& list);
void AddRecentProject(const QString& name, const QString& folder);
void RemoveRecentProject(const QString& folder);
// "3 days ago", "just now"; now is the caller's clock (the current time by default).
QString FormatTimeAgo(const QDateTime& timestamp, const QDateTime& now = QDateTime::currentDateTime());
}  // namespace uSettingsManagerIDE
