// The code editor as far as the board code row uses it: a tab per opened
// file, edited in place (each replacement one edit), written to the disk by
// the build's Save All.
#pragma once

#include "shell/uProjectManager.h"
#include "shell/uCodeEditorService.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <map>

class TTabsEditor : public ICodeEditorService {
public:
    void OpenNode(TProjectNode* node) override {
        opened << QFileInfo(node->FullPath).fileName();
        QFile f(node->FullPath);
        if (!tabs.count(node->FullPath) && f.open(QIODevice::ReadOnly)) tabs[node->FullPath] = f.readAll();
    }
    bool FindTab(const QString& path, TTabState& tab) override {
        if (!tabs.count(path)) return false;
        tab.Path = path;
        tab.Text = tabs[path];
        return true;
    }
    bool ReplaceText(const QString& path, const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges,
                     const QString& text) override {
        if (!tabs.count(path)) return false;
        for (const auto& [first, second] : ranges) tabs[path].replace(first, second - first, text.toUtf8());
        ++edits;
        modified << path;
        return true;
    }
    QString SaveAllDocuments() override {
        QStringList names;
        for (const QString& path : std::as_const(modified)) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly) && f.write(tabs[path]) == tabs[path].size()) names << QFileInfo(path).fileName();
        }
        modified.clear();
        return names.join(", ");
    }
    std::map<QString, QByteArray> tabs;
    QStringList opened;   // the opened files' names
    int edits = 0;
    QStringList modified;  // unsaved
};
