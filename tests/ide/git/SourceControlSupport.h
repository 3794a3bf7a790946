// The source-control window's state and commands on a project folder that
// is a temporary repository, with a host that records what it was asked.
#pragma once

#include "GitTestSupport.h"

#include "git/uSourceControl.h"
#include "git/uSourceControlHost.h"
#include "shell/uProjectManager.h"

#include <memory>

class TRecordingHost : public ISourceControlHost {
public:
    void SaveAll() override { ++saves; }
    bool HasUnsavedChanges(const QString& path) override { return unsaved.contains(path); }
    void ReloadChangedFiles(const QStringList& files, bool quiet) override {
        reloads << (quiet ? "quiet:" : "ask:") + files.join(",");
    }
    void RefreshEditorGitState() override { ++gutterRefreshes; }
    void CloseChangeViewer() override { ++viewerCloses; }
    int saves = 0, gutterRefreshes = 0, viewerCloses = 0;
    QStringList unsaved;
    QStringList reloads;
};

class SourceControlFixture : public GitLogFixture {
protected:
    void SetUp() override {
        GitLogFixture::SetUp();
        manager = std::make_unique<TProjectManager>();
        ProjectManager = manager.get();
        control = std::make_unique<TSourceControl>();
        host = std::make_shared<TRecordingHost>();
        control->SetHost(host);
        uPrompts::SetConfirmHandler([this](const QString& title, const QString& text) {
            questions << title + ": " + text;
            return answer;
        });
        connect();
    }
    void TearDown() override {
        control.reset();
        ProjectManager = nullptr;
        manager.reset();
        GitLogFixture::TearDown();
    }
    void connect() {
        QObject::connect(control.get(), &TSourceControl::ShowDiff, [this](const TGitDiffRequest& r) { diffs.push_back(r); });
    }
    // Opens the folder as the project and waits for the window's state.
    void open(const QString& folder) {
        manager->ProjectFolder = folder;
        manager->ProjectName = "Demo";
        control->ReloadForProject();
        settle();
    }
    void settle() { ASSERT_TRUE(waitFor([this] { return !control->Busy(); }, 60000)); }
    QStringList unstaged() const { return paths(control->Unstaged); }
    QStringList staged() const { return paths(control->Staged); }
    static QStringList paths(const TGitStatusListModel& m) {
        QStringList out;
        for (const TGitStatusRow& r : m.Rows()) out << r.Entry.Path + "=" + r.Text;
        return out;
    }
    int rowOf(const TGitStatusListModel& m, const QString& path) const {
        for (int i = 0; i < int(m.Rows().size()); ++i)
            if (m.Rows()[size_t(i)].Entry.Path == path) return i;
        return -1;
    }
    int branchRow(const QString& display) const {
        for (int i = 0; i < int(control->Branches.Branches().size()); ++i)
            if (control->Branches.Branches()[size_t(i)].DisplayName == display) return i;
        return -1;
    }
    TGitStatusEntry entry(const QString& path) const {
        for (const TGitStatusRow& r : control->Unstaged.Rows())
            if (r.Entry.Path == path) return r.Entry;
        for (const TGitStatusRow& r : control->Staged.Rows())
            if (r.Entry.Path == path) return r.Entry;
        return {};
    }

    std::unique_ptr<TProjectManager> manager;
    std::unique_ptr<TSourceControl> control;
    std::shared_ptr<TRecordingHost> host;
    QStringList questions;
    bool answer = true;
    std::vector<TGitDiffRequest> diffs;
};
