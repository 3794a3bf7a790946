// The settings dialog: the IDE's tool paths and switches (ide_config.xml), the
// pages the linked subsystems register, and the saved docking layout
// (layout.xml).
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QMainWindow;
class QPushButton;

class TFormSettings : public QDialog {
    Q_OBJECT
public:
    // dockSite: the window whose docks the layout buttons save and restore.
    explicit TFormSettings(QMainWindow* dockSite = nullptr, QWidget* parent = nullptr);

    void ShowIdeSettings();
    // Each show from hidden opens centred on the owner window.
    void setVisible(bool visible) override;
    // Stores and saves the IDE's settings and every page's, then switches the AI link.
    void ApplyConfig();
    bool SaveLayout(const QString& file);
    bool LoadLayout(const QString& file);

    QLineEdit *edProjectDirectory, *edCompilerPath, *edKivoVMPath, *edESP32Directory, *edBoardTools;
    QCheckBox *cbCheckForUpdates, *cbMcpEnabled;
    QPushButton *btKIVOCompiler, *btKIVOVM, *btESP32;
    QPushButton *btSaveConfig, *btLoadLayout, *btSaveLayout;

    // The registered settings pages as the dialog shows them; Apply runs at
    // "Apply config".
    struct TPage {
        QString Id;
        QWidget* Widget = nullptr;
        std::function<void(QWidget*)> Apply;
    };
    std::vector<TPage> RegisteredPages;

private:
    void addRegisteredPages(QWidget* idePanel, QFormLayout* ideRows, QHBoxLayout* panels);
    void browseFile(QLineEdit* edit, QString& field);
    void browseFolder();
    void browseFolderInto(QLineEdit* e, QString& field);
    bool restoreLayout(const QString& file);

    QMainWindow* dockSite;
};

extern TFormSettings* FormSettings;
