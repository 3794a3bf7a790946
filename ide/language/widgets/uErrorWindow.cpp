#include "language/widgets/uErrorWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const char* StageName(TDiagnosticStage s) {
    switch (s) {
    case dsLexer: return "Lexer";
    case dsParser: return "Parser";
    case dsSemantic: return "Semantic";
    }
    return "";
}

QColor StageColour(TDiagnosticStage s) {
    switch (s) {
    case dsLexer: return QColor("#FFC8A8");
    case dsParser: return QColor("#5AA6D7");
    case dsSemantic: return QColor("#A8B86F");
    }
    return Qt::white;
}

QToolButton* ToggleButton(const QString& caption, const QString& hint, QStyle::StandardPixmap icon, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setCheckable(true);
    b->setChecked(true);
    return b;
}

}  // namespace

TFormErrorWindow::TFormErrorWindow(TErrorManager& manager, QWidget* parent) : QWidget(parent), Manager(manager) {
    setObjectName("FormErrorWindow");
    setWindowTitle("Error List");
    resize(954, 462);
    btFilterError = ToggleButton("Errors", "Filter errors", QStyle::SP_MessageBoxCritical, this);
    btFilterWarning = ToggleButton("Warnings", "Filter warnings", QStyle::SP_MessageBoxWarning, this);
    btFilterInfo = ToggleButton("Info", "Filter messages", QStyle::SP_MessageBoxInformation, this);
    edFilter = new QLineEdit(this);
    edFilter->setPlaceholderText("(Filter)");
    edFilter->setFont(QFont("DejaVu Sans Mono"));
    auto* btCancelFilter = new QToolButton(this);
    btCancelFilter->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    auto* bar = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{btFilterError, btFilterWarning, btFilterInfo, edFilter, btCancelFilter})
        bar->addWidget(w);
    LVStringTree1 = new QTreeView(this);
    Model = new QStandardItemModel(0, 6, this);
    Model->setHorizontalHeaderLabels({"Type", "Stage", "Message", "File", "Line", "Column"});
    LVStringTree1->setModel(Model);
    LVStringTree1->setRootIsDecorated(false);
    LVStringTree1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVStringTree1->setStyleSheet("QTreeView { background: #1A1C22; } QHeaderView::section { background: #333846; "
                                 "color: #D6DAE2; border: 1px solid #3C4250; }");
    const int widths[] = {90, 90, 340, 200, 50, 50};
    for (int c = 0; c < 6; ++c) LVStringTree1->setColumnWidth(c, widths[c]);
    auto* copy = new QAction("Copy Text", LVStringTree1);
    LVStringTree1->setContextMenuPolicy(Qt::ActionsContextMenu);
    LVStringTree1->addAction(copy);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(LVStringTree1);

    connect(btFilterError, &QToolButton::clicked, this, [this] { ToggleFilter(etSyntaxError); });
    connect(btFilterWarning, &QToolButton::clicked, this, [this] { ToggleFilter(etWarning); });
    connect(btFilterInfo, &QToolButton::clicked, this, [this] { ToggleFilter(etInfo); });
    connect(edFilter, &QLineEdit::textChanged, this, [this] { Fill(true); });
    connect(btCancelFilter, &QToolButton::clicked, this, [this] { edFilter->clear(); Fill(true); });
    connect(copy, &QAction::triggered, this, &TFormErrorWindow::CopyToClipboard);
    connect(LVStringTree1, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) { OpenRow(i.row()); });
}

void TFormErrorWindow::RefreshList() { Fill(false); }

void TFormErrorWindow::ToggleFilter(TErrorType type) {
    bool& flag = type == etSyntaxError ? ShowErrors : type == etWarning ? ShowWarnings : ShowInfo;
    flag = !flag;
    QToolButton* b = type == etSyntaxError ? btFilterError : type == etWarning ? btFilterWarning : btFilterInfo;
    b->setChecked(flag);
    Fill(true);
}

void TFormErrorWindow::Fill(bool applyFilters) {
    const QString filter = applyFilters ? edFilter->text().toLower() : QString();
    Model->removeRows(0, Model->rowCount());
    Rows_.clear();
    std::vector<TErrorRecord>& all = Manager.GetAllDiagnostics();
    std::sort(all.begin(), all.end(), [](const TErrorRecord& a, const TErrorRecord& b) {
        return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
    });
    int errors = 0, warnings = 0, infos = 0;
    const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning,
                                            QStyle::SP_MessageBoxInformation};
    for (const TErrorRecord& r : all) {
        errors += r.ErrorType == etSyntaxError;
        warnings += r.ErrorType == etWarning;
        infos += r.ErrorType == etInfo;
        if (applyFilters) {
            const bool shown = (r.ErrorType == etSyntaxError && ShowErrors) || (r.ErrorType == etWarning && ShowWarnings) ||
                               (r.ErrorType == etInfo && ShowInfo);
            if (!shown) continue;
            if (!filter.isEmpty() && !QString::fromStdString(r.Message).toLower().contains(filter)) continue;
        }
        QList<QStandardItem*> row;
        auto* type = new QStandardItem;
        if (r.ErrorType >= etSyntaxError && r.ErrorType <= etInfo) type->setIcon(style()->standardIcon(icons[r.ErrorType - 1]));
        type->setForeground(QColor("#D6DAE2"));
        auto* stage = new QStandardItem(StageName(r.Stage));
        stage->setForeground(StageColour(r.Stage));
        QFont bold = stage->font();
        bold.setBold(true);
        stage->setFont(bold);
        auto* message = new QStandardItem(QString::fromStdString(r.Message));
        message->setForeground(QColor("#DCDCAA"));
        message->setFont(bold);
        auto* file = new QStandardItem(QFileInfo(QString::fromStdString(r.FileName)).fileName());
        file->setForeground(QColor("#78E0F5"));
        auto* line = new QStandardItem(QString::number(r.Line));
        auto* column = new QStandardItem(QString::number(r.Column));
        line->setForeground(QColor("#9AA0AE"));
        column->setForeground(QColor("#9AA0AE"));
        row << type << stage << message << file << line << column;
        Model->appendRow(row);
        Rows_.push_back(r);
    }
    auto caption = [](bool shown, int n, const char* word) {
        return shown ? QString("%1 %2").arg(n).arg(word) : QString("0 of %1 %2").arg(n).arg(word);
    };
    btFilterError->setText(caption(ShowErrors, errors, "Errors"));
    btFilterWarning->setText(caption(ShowWarnings, warnings, "Warnings"));
    btFilterInfo->setText(caption(ShowInfo, infos, "Info"));
}

QString TFormErrorWindow::CopyText() const {
    QStringList lines;
    for (const TErrorRecord& r : Rows_)
        // One substitution of all five: a message holding "%1" stays as written.
        lines << QString("%1\t%2\t%3\t%4\t%5")
                     .arg(StageName(r.Stage), QString::fromStdString(r.Message), QString::fromStdString(r.FileName),
                          QString::number(r.Line), QString::number(r.Column));
    return lines.join("\n");
}

void TFormErrorWindow::CopyToClipboard() const {
    if (Rows_.empty()) return;
    QGuiApplication::clipboard()->setText(CopyText());
}

void TFormErrorWindow::OpenRow(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= Rows_.size() || !OnOpen) return;
    OnOpen(Rows_[static_cast<std::size_t>(row)]);
}
