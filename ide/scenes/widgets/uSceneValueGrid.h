// The two-column value list of the inspector and the logic dialogs: the key
// column read-only, a combo for a row with a pick list (a pick commits at
// once), else a line edit. Edited is sent for a value the user changed,
// never while Fill runs.
#pragma once

#include "scenes/editor/uSceneDialogHelpers.h"

#include <QTableWidget>

class TSceneValueGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TSceneValueGrid(const QString& keyCaption = {}, const QString& valueCaption = {},
                             QWidget* parent = nullptr);
    void Fill(const SceneDialogHelpers::TSceneValueRows& rows);
    QStringList Values() const;
    QString KeyAt(int row) const;
    const QStringList& ChoicesOf(int row) const;
    // A row whose pick list cannot be typed into.
    bool FixedAt(int row) const;
    // Commits a cell editor left open into its row (and so sends Edited).
    void CommitOpenEditor();
    // Its rows' height, for a grid sized to its content.
    int ContentHeight() const;

signals:
    void Edited();

private:
    std::vector<QStringList> choices;
    std::vector<bool> fixed;
    bool filling = false;
};
