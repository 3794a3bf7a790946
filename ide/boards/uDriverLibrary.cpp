#include "boards/uDriverLibrary.h"

#include "boards/uDriverCacheManager.h"
#include "shell/IdeServices.h"
#include "shell/uCodeEditorService.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace uDriverLibrary {

QString DefaultDriversFolder() { return uProjectManager::IdeConfigFolder() + "/DriversI2C/"; }

QString CategoryDisplayName(const QString& category) {
    const QString c = category.toLower();
    if (c == "pmu") return "PMU";
    if (c == "rtc") return "RTC";
    if (c == "sensor") return "Sensors";
    if (c == "display") return "Display";
    if (c == "radio") return "Radio";
    if (c == "audio") return "Audio";
    if (c == "input") return "Input";
    if (c == "misc") return "Miscellaneous";
    return "Other";
}

QString BuildExampleCode(const TDriverMetadata& driver, const TCodeSettings& settings) {
    if (!driver.IsValid) return "// Select a driver";
    QString code = driver.ExampleTemplate;
    if (code.isEmpty())
        code = "use I2C\r\n\r\nimport \"{{PATH}}\"\r\n\r\n// Inicializar I2C\r\n"
               "I2C.init({{PORT}}, {{SDA}}, {{SCL}}, 100000)\r\n\r\n// Crear instancia\r\n"
               "var {{INSTANCE}} = {{CLASS}}({{PORT}})\r\n";
    return code.replace("{{PATH}}", driver.RelativePath)
        .replace("{{PORT}}", settings.Port)
        .replace("{{SDA}}", QString::number(settings.Sda))
        .replace("{{SCL}}", QString::number(settings.Scl))
        .replace("{{INSTANCE}}", settings.Instance)
        .replace("{{CLASS}}", driver.Name);
}

namespace {
// The UTF-8 byte offset of a 1-based line and column in the editor's text.
std::int64_t caretOffset(const QByteArray& text, int line, int column) {
    std::int64_t at = 0;
    for (int l = 1; l < line && at < text.size(); ++l) {
        const qsizetype nl = text.indexOf('\n', at);
        if (nl < 0) return text.size();
        at = nl + 1;
    }
    return std::min<std::int64_t>(text.size(), at + std::max(0, column - 1));
}

// The active code tab; false (told to the user) when there is none.
bool activeTab(ICodeEditorService::TTabState& tab, const QString& what) {
    if (!HasServiceProvider<ICodeEditorService>()) {
        uDialogs::ShowMessage("Editor unavailable", "The code editor is not available.", TMsgDlgType::mtError);
        return false;
    }
    if (Service<ICodeEditorService>().ActiveTab(tab) && !tab.Path.isEmpty()) return true;
    uDialogs::ShowMessage("No file open", "You must have a code file open in the editor to insert the " + what + ".",
                          TMsgDlgType::mtInformation);
    return false;
}

bool insertInto(const ICodeEditorService::TTabState& tab, const QString& text) {
    const std::int64_t at = caretOffset(tab.Text, tab.CaretLine, tab.CaretColumn);
    return Service<ICodeEditorService>().ReplaceText(tab.Path, {{at, at}}, text);
}
}  // namespace

bool InsertAtCaret(const QString& text, const QString& what) {
    ICodeEditorService::TTabState tab;
    return activeTab(tab, what) && insertInto(tab, text);
}

bool InsertDriverIntoProject(const TDriverMetadata& driver, const QString& driversPath) {
    auto error = [](const QString& caption, const QString& text) {
        uDialogs::ShowMessage(caption, text, TMsgDlgType::mtError);
        return false;
    };
    if (!driver.IsValid) {
        uDialogs::ShowMessage("Information", "Please select a driver from the list.", TMsgDlgType::mtInformation);
        return false;
    }
    ICodeEditorService::TTabState tab;
    if (!activeTab(tab, "driver")) return false;
    TProjectNode* code = ProjectManager ? ProjectManager->FindFolderByName("Code") : nullptr;
    if (!code) return error("Project error", "The \"Code\" folder was not found in the project.");
    // The cache names the file: it must stay a file of the library, copied
    // into Code/Drivers and nowhere else.
    if (!uDriverCacheManager::IsPlainFileName(driver.FileName))
        return error("File not found", "The driver file was not found: " + driver.FileName);
    TProjectNode* drivers = ProjectManager->FindFolderByName("Drivers", code);
    if (!drivers || drivers == code) {
        try {
            drivers = ProjectManager->AddFolder("Drivers", code->ID);
            TProjectNode* added = drivers;
            NotifyProjectListeners([added](IProjectListener& l) { l.NodeAdded(added); });
        } catch (const std::exception& e) {
            return error("Error", "Could not create the Drivers folder: " + QString::fromUtf8(e.what()));
        }
    }
    QString source = driver.FilePath;
    if (source.isEmpty() || !QFileInfo::exists(source)) {
        QString rel = QString(driver.RelativePath).replace('\\', '/');
        if (rel.startsWith("drivers/", Qt::CaseInsensitive)) rel = rel.mid(8);
        source = driver.RelativePath.isEmpty() ? driversPath + driver.Category + "/" + driver.FileName
                                               : driversPath + rel;
    }
    const QString target = QDir(ProjectManager->ProjectFolder).filePath("Code/Drivers/" + driver.FileName);
    if (!QFileInfo(source).isFile()) return error("File not found", "The driver file was not found: " + source);
    const bool present = TProjectManager::FolderHasFile(driver.FileName, drivers);
    if (present && !uPrompts::Confirm("Driver already exists", "The driver \"" + driver.FileName +
                                                                   "\" already exists in the project.\r\nDo you "
                                                                   "want to overwrite it?"))
        return false;
    try {
        QDir().mkpath(QFileInfo(target).path());
        if (QFileInfo::exists(target) && !QFile::remove(target))
            return error("Copy error", "The driver file could not be copied.");
        if (!QFile::copy(source, target)) return error("Copy error", "The driver file could not be copied.");
    } catch (const std::exception& e) {
        return error("Error", "Error copying the driver: " + QString::fromUtf8(e.what()));
    }
    if (present) {
        uDialogs::ShowMessage("Driver updated", "The driver \"" + driver.Name + "\" was updated in the project.",
                              TMsgDlgType::mtInformation);
        return true;
    }
    try {
        TProjectNode* node = ProjectManager->AddCodeFile(target, drivers->ID);
        NotifyProjectListeners([node](IProjectListener& l) { l.NodeAdded(node); });
    } catch (const std::exception& e) {
        error("Error", "Error registering the driver: " + QString::fromUtf8(e.what()));
    }
    insertInto(tab, "import \"Drivers/" + driver.FileName + "\"\r\n");
    uDialogs::ShowMessage("Driver inserted",
                          "The driver \"" + driver.Name +
                              "\" was added to the project.\r\nThe import line was inserted into the editor.",
                          TMsgDlgType::mtInformation);
    return true;
}

}  // namespace uDriverLibrary
