/*
 * Lets the user pick a recent project, copy an example or fill in a form for a new project. The
 * start page shows the first two as cards, each a list row whose text packs three fields; the
 * second page is the form. Form values are copied into Creator, which checks them and creates the
 * project, while a recent project is just named in the project manager. Success ends the dialog
 * with mrOK; a failed attempt leaves it open. Cancel, Escape and closing the window share one
 * path, which may ask first.
 */
#include "shell/widgets/uProjectWizard.h"

#include "shell/uProjectCreation.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"
#include "shell/uSettingsManagerIDE.h"
#include "shell/uUpdateChecker.h"
#include "shell/widgets/uIDEThemeWidgets.h"
#include "shell/JsonReader.h"

#include <QMouseEvent>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace {
const char* const kUiFont = "DejaVu Sans";

QFont uiFont(int points, bool bold = false) {
    QFont f(kUiFont);
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

QColor rgb(const char* hex) { return QColor(hex); }

void errorBox(const QString& text) { uDialogs::ShowMessage("Project Wizard", text, TMsgDlgType::mtError); }

// Where a card's OPEN or CREATE stands: one click there does what a
// double-click on the card does.
QRect cardAction(const QRect& row, bool examples) {
    // Painting and hit testing both take the rectangle from here, so the word drawn and the area
    // that reacts stay the same. For a row whose right edge is 299, OPEN begins at 228 and CREATE
    // at 213.
    const QFontMetrics metrics(uiFont(10, true));
    const QString text = examples ? "CREATE" : "OPEN";
    const QRect card = row.adjusted(4, 4, -4, -4);
    return QRect(row.right() - (examples ? 80 : 65) - 6, card.top() + 2, metrics.horizontalAdvance(text) + 12,
                 metrics.height() + 8);
}

// One card of the recent or example list.
class TCardDelegate : public QStyledItemDelegate {
public:
    // The list is also the delegate's parent and deletes it, since setItemDelegate takes no
    // ownership.
    TCardDelegate(QListWidget* list, bool examples) : QStyledItemDelegate(list), list(list), examples(examples) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), rowHeight()};
    }

    // The 20 is the sum of the spaces paint() leaves: 4 outside and 4 inside the card at the top,
    // 2 under each of the first two lines, and 4 inside and 4 outside at the bottom. Change the
    // two together. The result depends on fonts alone, so all rows are equally high, as
    // setUniformItemSizes requires.
    static int rowHeight() {
        return QFontMetrics(uiFont(13, true)).height() + QFontMetrics(uiFont(10)).height() +
               QFontMetrics(uiFont(9)).height() + 20;
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QRect row = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The last row also paints the space below it in the list's background; the fill may run
        // past the viewport, where it is clipped.
        if (index.row() == list->count() - 1) {
            p->fillRect(QRect(row.left(), row.bottom(), row.width(), list->viewport()->height()), rgb("#1A1C22"));
        }
        // SplitRow returns three fields whatever the row holds, so a malformed row still paints.
        const QStringList fields = TFormProjectWizard::SplitRow(index.data().toString());
        p->fillRect(row, rgb("#1A1C22"));
        const QRect card = row.adjusted(4, 4, -4, -4);
        p->setBrush(selected ? rgb("#2F3B52") : rgb("#2D313B"));
        p->setPen(QPen(selected ? rgb("#4B91D7") : rgb("#3C4250"), 2));
        p->drawRoundedRect(card, 5, 5);
        const QColor dot = examples ? rgb("#C98A3C") : rgb("#5FB872");
        p->setPen(dot);
        p->setBrush(dot);
        p->drawEllipse(QRect(row.left() + 18, row.top() + 18, 10, 10));
        const int x = row.left() + 35;
        const QFont title = uiFont(13, true), second = uiFont(10), third = uiFont(9);
        // 35 leaves room for the dot and 90 for the action word, whose box begins about 86 pixels
        // from the right edge at most. A row 400 wide gives the text 275.
        const int textWidth = row.width() - 35 - 90;
        p->setFont(title);
        p->setPen(Qt::white);
        const int titleHeight = QFontMetrics(title).height();
        p->drawText(QRect(x, card.top() + 4, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignTop,
                    QFontMetrics(title).elidedText(fields.value(0), Qt::ElideRight, textWidth));
        const int y2 = card.top() + titleHeight + 6;
        const int secondHeight = QFontMetrics(second).height();
        p->setFont(second);
        p->setPen(rgb("#9AA0AE"));
        p->drawText(QRect(x, y2, textWidth, secondHeight), Qt::AlignLeft | Qt::AlignTop,
                    QFontMetrics(second).elidedText(fields.value(1), Qt::ElideRight, textWidth));
        p->setFont(third);
        p->setPen(rgb("#6E7585"));
        // An example's third field is its folder; eliding the middle keeps both the start of the
        // path and the folder's own name readable.
        p->drawText(QRect(x, y2 + secondHeight + 2, textWidth, QFontMetrics(third).height()),
                    Qt::AlignLeft | Qt::AlignTop,
                    QFontMetrics(third).elidedText(fields.value(2), Qt::ElideMiddle, textWidth));
        p->setFont(uiFont(10, true));
        p->setPen(rgb("#4B91D7"));
        p->drawText(cardAction(row, examples), Qt::AlignCenter, examples ? "CREATE" : "OPEN");
        p->restore();
    }

private:
    QListWidget* list;
    bool examples;
};

QListWidget* cardList(QWidget* parent, const char* name, bool examples) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setItemDelegate(new TCardDelegate(list, examples));
    list->setStyleSheet("QListWidget { background: #1A1C22; border: none; }");
    // The view may measure one row and use its height for all.
    list->setUniformItemSizes(true);
    return list;
}
}  // namespace

// Packs fields into the single string a list row holds. The separator is taken out of each field
// first; a name containing it would otherwise shift the fields after it when the row is split.
QString TFormProjectWizard::JoinRow(const QStringList& fields) {
    QStringList clean;
    for (QString f : fields) clean << f.remove(RowSeparator);
    return clean.join(RowSeparator);
}

// Gives three trimmed fields in all cases. A row with fewer becomes a title with two empty fields,
// and fields beyond the third are dropped.
QStringList TFormProjectWizard::SplitRow(const QString& row) {
    const QStringList parts = row.split(RowSeparator);
    if (parts.size() < 3) return {row.trimmed(), QString(), QString()};
    return {parts[0].trimmed(), parts[1].trimmed(), parts[2].trimmed()};
}

TFormProjectWizard::TFormProjectWizard(TProjectManager& m, QWidget* parent)
    : QDialog(parent), Creator(m), manager(m) {
    setObjectName("FormProjectWizard");
    setWindowTitle("Project Wizard");
    setModal(true);
    resize(900, 640);
    setStyleSheet("QDialog { background: #262931; } QLabel { color: #D6DAE2; }"
                  "QLineEdit, QPlainTextEdit, QComboBox { background: #1A1C22; color: #D6DAE2;"
                  " border: 1px solid #3C4250; padding: 3px; }"
                  "QPushButton { background: #454C5C; color: #D6DAE2; border: none; padding: 7px 14px; }"
                  "QPushButton:hover { background: #687186; } QPushButton:disabled { color: #6E7585; }"
                  "QCheckBox { color: #D6DAE2; } QCheckBox:disabled { color: #6E7585; }"
                  "QTabWidget::pane { border: none; } QTabBar::tab { background: #1E2027; color: #9AA0AE;"
                  " padding: 6px 14px; } QTabBar::tab:selected { background: #2F3B52; color: white; }");
    // The folder dialog sits behind a replaceable function; BCButtonBrowseClick takes an unset one
    // as cancelled.
    PickFolder = [](QWidget* owner) { return QFileDialog::getExistingDirectory(owner, "Project Directory"); };

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* header = new QWidget(this);
    header->setObjectName("PanelHeader");
    header->setFixedWidth(230);
    header->setAutoFillBackground(true);
    header->setStyleSheet("QWidget#PanelHeader { background: #1E2027; }");
    auto* side = new QVBoxLayout(header);
    side->setContentsMargins(24, 36, 24, 24);
    ImageLogo = new QLabel(header);
    ImageLogo->setObjectName("ImageLogo");
    ImageLogo->setFixedSize(96, 96);
    side->addWidget(ImageLogo, 0, Qt::AlignHCenter);
    auto* title = new QLabel("Project Wizard", header);
    title->setFont(uiFont(14, true));
    side->addWidget(title, 0, Qt::AlignHCenter);
    LabelSubTitle = new QLabel("KIVO IDE", header);
    LabelSubTitle->setObjectName("LabelSubTitle");
    side->addWidget(LabelSubTitle, 0, Qt::AlignHCenter);
    side->addStretch();
    outer->addWidget(header);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    outer->addWidget(PageControl1, 1);

    // The start page.
    auto* start = new QWidget;
    auto* startLayout = new QVBoxLayout(start);
    startLayout->addWidget(new QLabel("Select an option to begin:", start));
    auto* actions = new QHBoxLayout;
    auto* newPanel = new QVBoxLayout;
    BCButtonNewProject = new QPushButton(" New Project", start);
    BCButtonNewProject->setObjectName("BCButtonNewProject");
    newPanel->addWidget(BCButtonNewProject);
    newPanel->addWidget(new QLabel("A new empty project will be created.", start));
    auto* loadPanel = new QVBoxLayout;
    BCButtonLoadProject1 = new QPushButton(" Load Project", start);
    BCButtonLoadProject1->setObjectName("BCButtonLoadProject1");
    loadPanel->addWidget(BCButtonLoadProject1);
    loadPanel->addWidget(new QLabel("It will load an existing project.", start));
    actions->addLayout(newPanel);
    actions->addLayout(loadPanel);
    startLayout->addLayout(actions);
    auto* lists = new QHBoxLayout;
    auto* recentColumn = new QVBoxLayout;
    recentColumn->addWidget(new QLabel("Recent Projects", start));
    ListBoxRecentProjects = cardList(start, "ListBoxRecentProjects", false);
    recentColumn->addWidget(ListBoxRecentProjects);
    auto* exampleColumn = new QVBoxLayout;
    exampleColumn->addWidget(new QLabel("Example Projects", start));
    ListBoxExampleProjects = cardList(start, "ListBoxExampleProjects", true);
    exampleColumn->addWidget(ListBoxExampleProjects);
    lists->addLayout(recentColumn);
    lists->addLayout(exampleColumn);
    startLayout->addLayout(lists, 1);
    PageControl1->addTab(start, "Start");

    // The configuration page.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setObjectName("ScrollBoxConfig");
    auto* config = new QWidget;
    auto* form = new QFormLayout(config);
    EditProjectName = new QLineEdit(config);
    EditProjectName->setObjectName("EditProjectName");
    form->addRow("Project Name:", EditProjectName);
    auto* dirRow = new QHBoxLayout;
    EditProjectDirectory = new QLineEdit(config);
    EditProjectDirectory->setObjectName("EditProjectDirectory");
    BCButtonBrowse = new QPushButton("Browse...", config);
    BCButtonBrowse->setObjectName("BCButtonBrowse");
    dirRow->addWidget(EditProjectDirectory, 1);
    dirRow->addWidget(BCButtonBrowse);
    form->addRow("Project Directory:", dirRow);
    EditAuthor = new QLineEdit(config);
    EditAuthor->setObjectName("EditAuthor");
    form->addRow("Author:", EditAuthor);
    EditVersion = new QLineEdit("1.0.0", config);
    EditVersion->setObjectName("EditVersion");
    form->addRow("Version:", EditVersion);
    form->addRow(new QLabel("Project Details", config));
    MemoProjectDescription = new QPlainTextEdit(config);
    MemoProjectDescription->setObjectName("MemoProjectDescription");
    MemoProjectDescription->setFixedHeight(90);
    form->addRow("Project Description:", MemoProjectDescription);
    form->addRow(new QLabel("Additional Options", config));
    CheckBoxCreateGitRepo1 = new QCheckBox("Initialize Git repository", config);
    CheckBoxCreateGitRepo1->setObjectName("CheckBoxCreateGitRepo1");
    form->addRow(CheckBoxCreateGitRepo1);
    CheckBoxCreateReadme1 = new QCheckBox("Create README.md file", config);
    CheckBoxCreateReadme1->setObjectName("CheckBoxCreateReadme1");
    form->addRow(CheckBoxCreateReadme1);
    CheckBoxCreateLicense1 = new QCheckBox("Add license:", config);
    CheckBoxCreateLicense1->setObjectName("CheckBoxCreateLicense1");
    ComboBoxLicense1 = new QComboBox(config);
    ComboBoxLicense1->setObjectName("ComboBoxLicense1");
    form->addRow(CheckBoxCreateLicense1, ComboBoxLicense1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BCButtonFinish = new QPushButton("Finish", config);
    BCButtonFinish->setObjectName("BCButtonFinish");
    BCButtonCancel = new QPushButton("Cancel", config);
    BCButtonCancel->setObjectName("BCButtonCancel");
    buttons->addWidget(BCButtonFinish);
    buttons->addWidget(BCButtonCancel);
    form->addRow(buttons);
    scroll->setWidget(config);
    PageControl1->addTab(scroll, "Project Configuration");

    connect(BCButtonNewProject, &QPushButton::clicked, this, &TFormProjectWizard::BCButtonNewProjectClick);
    connect(BCButtonLoadProject1, &QPushButton::clicked, this, &TFormProjectWizard::BCBLoadProjectClick);
    connect(BCButtonFinish, &QPushButton::clicked, this, &TFormProjectWizard::BCButtonFinishClick);
    connect(BCButtonCancel, &QPushButton::clicked, this, &TFormProjectWizard::BCButtonCancelClick);
    connect(BCButtonBrowse, &QPushButton::clicked, this, &TFormProjectWizard::BCButtonBrowseClick);
    connect(EditProjectName, &QLineEdit::textChanged, this, &TFormProjectWizard::EditProjectNameChange);
    connect(CheckBoxCreateLicense1, &QCheckBox::toggled, this, &TFormProjectWizard::CheckBoxCreateLicenseChange);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFormProjectWizard::PageControl1Change);
    // Choosing a card in one list takes the choice away from the other, so a click leaves one card
    // marked across both.
    connect(ListBoxRecentProjects, &QListWidget::itemClicked, this,
            [this] { ListBoxExampleProjects->setCurrentRow(-1); });
    connect(ListBoxExampleProjects, &QListWidget::itemClicked, this,
            [this] { ListBoxRecentProjects->setCurrentRow(-1); });
    connect(ListBoxRecentProjects, &QListWidget::itemDoubleClicked, this,
            &TFormProjectWizard::ListBoxRecentProjectsDblClick);
    connect(ListBoxExampleProjects, &QListWidget::itemDoubleClicked, this,
            &TFormProjectWizard::ListBoxExampleProjectsDblClick);
    // Enter on a row is its double-click; it never reaches the default button.
    ListBoxRecentProjects->installEventFilter(this);
    ListBoxExampleProjects->installEventFilter(this);
    // Mouse events of a scrolling list arrive at its viewport and key events at the list itself,
    // so the filter is needed on both.
    ListBoxRecentProjects->viewport()->installEventFilter(this);
    ListBoxExampleProjects->viewport()->installEventFilter(this);
    // Comes last because it fills and reads the widgets made above, and its changes go through the
    // connected handlers.
    FormCreate();
}

// Handles two things: a left-button release on a card's action word, and Enter on a list. The
// other events go on to the dialog's own filter.
bool TFormProjectWizard::eventFilter(QObject* watched, QEvent* event) {
    // One click on a card's OPEN or CREATE.
    const bool recentCards = watched == ListBoxRecentProjects->viewport();
    if ((recentCards || watched == ListBoxExampleProjects->viewport()) && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        QListWidget* list = recentCards ? ListBoxRecentProjects : ListBoxExampleProjects;
        // Null when the release is below the last card.
        QListWidgetItem* item = list->itemAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && item &&
            cardAction(list->visualItemRect(item), !recentCards).contains(mouse->position().toPoint())) {
            // The handlers work on the list's current item, so it must be set before they run.
            list->setCurrentItem(item);
            if (recentCards) ListBoxRecentProjectsDblClick();
            else ListBoxExampleProjectsDblClick();
            return true;
        }
    }
    const bool isList = watched == ListBoxRecentProjects || watched == ListBoxExampleProjects;
    if (isList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            auto* list = static_cast<QListWidget*>(watched);
            // A row can be current without being selected, after the focus moved there for
            // instance; Enter then opens nothing but is still swallowed.
            if (list->currentItem() && list->currentItem()->isSelected()) {
                if (list == ListBoxRecentProjects) ListBoxRecentProjectsDblClick();
                else ListBoxExampleProjectsDblClick();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// One-time filling of the form. Examples and licences are read here and not again, while the
// recent list is also reloaded at each show.
void TFormProjectWizard::FormCreate() {
    LoadRecentList();
    LoadExamples();
    PageIndex = 0;
    PageControl1->setCurrentIndex(0);
    EditVersion->setText("1.0.0");
    EditAuthor->setText(uProjectCreation::DefaultAuthor());
    LoadLicenses();
    DrawLogo();
    QString text;
    int major = 0, minor = 0, build = 0;
    uUpdateChecker::GetFileVersion(text, major, minor, build);
    // Version parts 1, 2 and 3 give "1.2.3" after the name; three zeros count as no version and
    // leave the name alone.
    LabelSubTitle->setText(major || minor || build ? QString("KIVO IDE %1.%2.%3").arg(major).arg(minor).arg(build)
                                                   : QString("KIVO IDE"));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Keeps the window on small screens. The reserve of 48 pixels grows with the resolution:
        // 48 at 96 dpi, 72 at 144. An available height of 600 at 96 dpi gives a limit of 552, so
        // the 640 high window shrinks to that.
        const int limit = screen->availableGeometry().height() - int(48 * screen->logicalDotsPerInch() / 96.0);
        if (height() > limit && limit > 0) resize(width(), limit);
    }
    UpdateFinishButton();
}

// Since the dialog can be shown again after it was closed, each show starts on the first page with
// a fresh recent list, whose ages would otherwise be out of date. The form keeps what was typed.
void TFormProjectWizard::FormActivate() {
    PageIndex = 0;
    PageControl1->setCurrentIndex(0);
    LoadRecentList();
}

void TFormProjectWizard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

// The field order is a contract with ListBoxRecentProjectsDblClick, which takes the name from the
// first field and the folder from the second. The age is for display.
void TFormProjectWizard::LoadRecentList() {
    ListBoxRecentProjects->clear();
    for (const TRecentProjectInfo& entry : uSettingsManagerIDE::LoadRecentProjects()) {
        ListBoxRecentProjects->addItem(
            JoinRow({entry.Name, entry.Path, uSettingsManagerIDE::FormatTimeAgo(entry.Timestamp)}));
    }
}

void TFormProjectWizard::LoadExamples() {
    ListBoxExampleProjects->clear();
    ChosenExample.clear();
    // The folder name is appended directly, so IdeFolder has to end with a separator. The licence
    // and logo paths rely on the same.
    const QDir examples(manager.IdeFolder + "Examples");
    if (!examples.exists()) {
        // A message in the form of a card. Its third field is blank, which makes
        // ListBoxExampleProjectsDblClick ignore it.
        ListBoxExampleProjects->addItem(JoinRow({"Examples directory not found", " ", " ", ""}));
        return;
    }
    for (const QFileInfo& entry : examples.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // The folder name and the fixed description stand in for whatever the project file does
        // not give: no file, text that does not parse, or a value that is not a string.
        QString name = entry.fileName();
        QString description = "Could not read the description.";
        // An example's project file bears the name of its folder, as in Examples/Blink/Blink.kpr.
        const auto bytes =
            JsonReader::TryReadFile(entry.filePath() + "/" + entry.fileName() + ".kpr", JsonReader::Project);
        if (bytes) {
            const auto doc = JsonReader::ParseOrDiscarded<nlohmann::ordered_json>(*bytes, JsonReader::Project);
            // This also turns away a discarded parse, which is not an object.
            if (doc.is_object()) {
                if (auto it = doc.find("projectname"); it != doc.end() && it->is_string()) {
                    name = QString::fromStdString(it->get<std::string>());
                }
                if (auto it = doc.find("description"); it != doc.end() && it->is_string()) {
                    description = QString::fromStdString(it->get<std::string>());
                }
            }
        }
        // The third field is the folder that is copied when the example is chosen, so it has to be
        // the full path.
        ListBoxExampleProjects->addItem(JoinRow({name, description, entry.absoluteFilePath()}));
    }
}

// Offers each text file of the licence folder under its name without the extension. With no folder
// or no files the option is switched off and its caption says why.
void TFormProjectWizard::LoadLicenses() {
    ComboBoxLicense1->clear();
    const QDir folder(manager.IdeFolder + "Resources/Licenses/");
    auto none = [this](const QString& caption) {
        // Unchecked as well as disabled, so no earlier choice survives.
        CheckBoxCreateLicense1->setChecked(false);
        CheckBoxCreateLicense1->setEnabled(false);
        CheckBoxCreateLicense1->setText(caption);
        CheckBoxCreateLicense1->setToolTip(caption);
        ComboBoxLicense1->setEnabled(false);
    };
    if (!folder.exists()) {
        none("No licenses available (directory not found)");
        return;
    }
    QStringList names;
    // completeBaseName cuts off the last extension alone: "GPL-3.0.txt" stays "GPL-3.0", where
    // baseName would give "GPL-3".
    for (const QFileInfo& f : folder.entryInfoList({"*.txt"}, QDir::Files)) names << f.completeBaseName();
    names.sort();
    if (names.isEmpty()) {
        none("No licenses available (empty directory)");
        return;
    }
    ComboBoxLicense1->addItems(names);
    // indexOf gives -1 when there is no MIT file; the maximum with 0 then picks the first licence.
    ComboBoxLicense1->setCurrentIndex(std::max<qsizetype>(0, names.indexOf("MIT")));
    CheckBoxCreateLicense1->setText("Add license:");
    CheckBoxCreateLicense1->setEnabled(true);
    CheckBoxCreateLicense1->setToolTip(QString());
    ComboBoxLicense1->setEnabled(CheckBoxCreateLicense1->isChecked());
}

// Paints the logo into a square with rounded corners. The picture is searched in the program
// folder, then beside it; if neither can be loaded the label stays empty.
void TFormProjectWizard::DrawLogo() {
    QString path = manager.IdeFolder + "Resources/logo.png";
    if (!QFileInfo::exists(path)) path = manager.IdeFolder + "../Resources/logo.png";
    const QImage source(path);
    if (source.isNull()) {
        ImageLogo->clear();
        return;
    }
    const QSize size = ImageLogo->size();
    // The format has no transparency, so the fill with the side panel's colour is what shows in
    // the corners.
    QImage out(size, QImage::Format_RGB888);
    out.fill(QColor("#1E2027"));
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    // For the 96 pixel label the radius is 96 * 6 / 36 = 16.
    const double radius = size.width() * 6.0 / 36.0;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    p.setClipPath(clip);
    p.drawImage(QRect(QPoint(0, 0), size), source);
    // The painter has to finish before the image it draws on is converted.
    p.end();
    ImageLogo->setPixmap(QPixmap::fromImage(out));
}

// Creator works out the folder from the name, and the directory box shows its answer.
void TFormProjectWizard::UpdateDirectoryFromName() {
    Creator.Name = EditProjectName->text();
    Creator.UpdateDirectoryFromName();
    EditProjectDirectory->setText(Creator.ProjectFolder);
}

// Opens the form with an empty name. The folder is updated explicitly because clear() sends no
// change signal when the box was already empty. Author, version and the options keep their values.
void TFormProjectWizard::BCButtonNewProjectClick() {
    PageIndex = 1;
    PageControl1->setCurrentIndex(1);
    EditProjectName->clear();
    UpdateDirectoryFromName();
}

void TFormProjectWizard::EditProjectNameChange() {
    const QString name = EditProjectName->text();
    // A space anywhere is a fault of the typed name, even one the trimmed
    // name (which Finish checks) would lose.
    const bool valid = TProjectCreator::IsValidProjectName(name) && !name.contains(' ');
    // The colour is a hint; whether Finish can be pressed is decided in UpdateFinishButton.
    EditProjectName->setStyleSheet(QString("color: %1;").arg(
        uIDETheme::ToQColor(valid ? NameValidColor : NameInvalidColor).name()));
    // While the name is invalid the folder of the last valid one stays in the box.
    if (valid) UpdateDirectoryFromName();
    UpdateFinishButton();
}

// Copies the whole form into Creator, so its checks and the creation see what the widgets hold
// now. The licence is empty unless the option is both available and checked.
void TFormProjectWizard::CollectConfig() {
    Creator.Name = EditProjectName->text();
    Creator.ProjectFolder = EditProjectDirectory->text();
    Creator.Author = EditAuthor->text();
    Creator.Version = EditVersion->text();
    Creator.Description = MemoProjectDescription->toPlainText();
    Creator.License = CheckBoxCreateLicense1->isEnabled() && CheckBoxCreateLicense1->isChecked()
                          ? ComboBoxLicense1->currentText()
                          : QString();
    Creator.ReadmeFlag = CheckBoxCreateReadme1->isChecked();
    Creator.GitFlag = CheckBoxCreateGitRepo1->isChecked();
}

// Finish is enabled on the form page with a valid configuration. The form is collected first
// because IsConfigValid looks at Creator, not at the widgets.
void TFormProjectWizard::UpdateFinishButton() {
    CollectConfig();
    BCButtonFinish->setEnabled(PageIndex == 1 && Creator.IsConfigValid());
}

void TFormProjectWizard::CheckBoxCreateLicenseChange() {
    ComboBoxLicense1->setEnabled(CheckBoxCreateLicense1->isChecked());
}

// Also runs when the user clicks a tab, which keeps PageIndex in step without the New Project
// button.
void TFormProjectWizard::PageControl1Change(int page) {
    PageIndex = page;
    UpdateFinishButton();
}

void TFormProjectWizard::BCButtonBrowseClick() {
    // An empty answer means cancelled and leaves the directory as it was.
    const QString folder = PickFolder ? PickFolder(this) : QString();
    if (!folder.isEmpty()) {
        QString base = folder;
        // "/home/me" and the name "App" give "/home/me/App"; the root "/" already ends with the
        // slash and gets no second one.
        if (!base.endsWith('/')) base += '/';
        EditProjectDirectory->setText(base + EditProjectName->text().trimmed());
    }
    UpdateFinishButton();
}

// Works in stages: collect, validate, create the missing folder if the user agrees, check again,
// create the project. An error at one stage skips the later ones and is shown at the end, with the
// dialog still open and the form intact.
void TFormProjectWizard::BCButtonFinishClick() {
    // Needed again here: typing in the directory, author, version or description box does not
    // trigger a collection.
    CollectConfig();
    QString error, toCreate;
    Creator.ValidateNewProject(error, toCreate);
    if (error.isEmpty() && !toCreate.isEmpty()) {
        // Trailing slashes are cut for the question and for mkpath: "/tmp/a//" becomes "/tmp/a",
        // while a lone "/" is kept.
        QString shown = toCreate;
        while (shown.size() > 1 && (shown.endsWith('/') || shown.endsWith('\\'))) shown.chop(1);
        if (!uPrompts::Confirm("Project Wizard", QString("The folder \"%1\" does not exist. Create it?").arg(shown))) {
            // Declining is no error, so the user returns to the form without a message.
            return;
        }
        // mkpath also creates missing parent folders.
        if (!QDir().mkpath(shown)) error = QString("Could not create the folder \"%1\".").arg(shown);
    }
    if (error.isEmpty()) {
        if (!Creator.IsConfigValid()) {
            error = "Please check the project name and directory. Something is not right.";
        } else if (Creator.CreateProject()) {
            done(mrOK);
            return;
        } else {
            error = "Project creation failed. Please check the console for more details.";
        }
    }
    errorBox(error);
}

// Ends without a question when cancelling ends the IDE or no project is open to go back to. With a
// project open the user is asked, and No keeps the dialog. Terminated tells the first case from a
// plain cancel.
void TFormProjectWizard::BCButtonCancelClick() {
    if (TerminateOnCancel || manager.ProjectName.isEmpty()) {
        // Nothing to return to: the IDE ends (the caller sees Cancel).
        Terminated = TerminateOnCancel;
        done(mrCancel);
        return;
    }
    if (uPrompts::Confirm("Project Wizard", "Cancel project creation?")) done(mrCancel);
}

// Escape and the window's close button arrive here, so they follow the Cancel button's rules. The
// handler closes through done(), which does not call reject() again.
void TFormProjectWizard::reject() { BCButtonCancelClick(); }

// Names the chosen project in the manager and closes; the project's contents are not read here.
// The file has to exist first, so a project that was moved leaves the manager unchanged and leads
// to the offer to remove its entry.
void TFormProjectWizard::ListBoxRecentProjectsDblClick() {
    const QListWidgetItem* item = ListBoxRecentProjects->currentItem();
    if (!item) return;
    const QStringList fields = item->text().split(RowSeparator);
    if (fields.size() < 2) return;
    const QString name = fields[0].trimmed(), path = fields[1].trimmed();
    // Folder "/p/App" and name "App" give "/p/App/App.kpr".
    const QString file = QDir(path).filePath(name + ".kpr");
    if (QFileInfo(file).isFile()) {
        manager.ProjectFolder = path;
        manager.ProjectName = name;
        manager.ProjectFolderName = QFileInfo(path).fileName();
        done(mrOK);
        return;
    }
    uDialogs::ShowMessage("Project Wizard",
                          "Could not open the project.\n\nFile \"" + file +
                              "\" was not found.\nThe project may have been moved, renamed, or deleted.",
                          TMsgDlgType::mtError);
    if (uPrompts::Confirm("Project Wizard", "Do you want to remove this entry from the recent projects list?")) {
        // The entry goes from the stored list and from the visible one. takeItem hands the row
        // over, and after the delete the item must not be used.
        uSettingsManagerIDE::RemoveRecentProject(path);
        delete ListBoxRecentProjects->takeItem(ListBoxRecentProjects->row(item));
    }
}

// Asks for a name and has Creator copy the example into the projects folder under it. Each refusal
// returns to the start page, where the user can try again.
void TFormProjectWizard::ListBoxExampleProjectsDblClick() {
    const QListWidgetItem* item = ListBoxExampleProjects->currentItem();
    if (!item) return;
    const QStringList fields = item->text().split(RowSeparator);
    // Without a folder there is nothing to copy, as with the message card that LoadExamples adds.
    if (fields.size() < 3 || fields[2].trimmed().isEmpty()) return;
    ChosenExample = fields[2].trimmed();
    QString name = fields[0].trimmed();
    // The example's own name is passed in, and the answer comes back in the same variable.
    if (!uPrompts::InputQuery("Create Project from Example", "Name for the new project:", name)) return;
    if (!TProjectCreator::IsValidProjectName(name)) {
        errorBox("The project name is not valid.");
        return;
    }
    // Trimmed before the path is built, so that spaces around the name do not end up in the
    // folder's name.
    name = name.trimmed();
    const QString target = Creator.ProjectsFolder() + "/" + name;
    // A file or folder of that name stops the copy, so an example is not written over an existing
    // project.
    if (QFileInfo::exists(target)) {
        errorBox("Error: The directory \"" + target + "\" already exists in your projects folder. Please choose another name.");
        return;
    }
    Creator.ExampleFolder = ChosenExample;
    // The dialog closes on success; otherwise it stays open with the lists as they were.
    if (Creator.CreateFromExample(name, target, fields[1].trimmed())) done(mrOK);
}
