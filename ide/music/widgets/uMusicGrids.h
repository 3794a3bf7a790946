// The tracker and instrument grids: table models over a tab's sheet and the
// delegates that paint every cell, so the views keep nothing of their own.
#pragma once

#include "music/TrackerSheet.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <functional>

class QTableView;

// One model for either grid of a tab; the cells are the sheet's.
class TSheetGridModel : public QAbstractTableModel {
public:
    enum TGrid { Tracker, Instruments };
    TSheetGridModel(TTrackerSheet& sheet, TGrid grid, QObject* parent = nullptr)
        : QAbstractTableModel(parent), sheet(sheet), grid(grid) {}
    int rowCount(const QModelIndex& = {}) const override;
    int columnCount(const QModelIndex& = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // After the sheet changed behind the model.
    void Sync();
    std::function<void()> edited;

private:
    TTrackerSheet& sheet;
    TGrid grid;
    int rows = -1;
};

// What the painting needs beyond the sheet: the row being played in this tab
// (-1 none) and whether the grid is the active tab's (the M and S buttons).
struct TTrackerPaintState {
    std::function<int()> playingRow;
    std::function<bool()> active;
};

class TTrackerGridDelegate : public QStyledItemDelegate {
public:
    TTrackerGridDelegate(TTrackerSheet& sheet, QTableView& view, TTrackerPaintState state);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // The M (false) or S (true) button of a channel within a header cell's rectangle.
    static QRect ChannelButton(const QRect& durCell, bool solo);
    std::function<void(QWidget* editor)> editorMade;

private:
    TTrackerSheet& sheet;
    QTableView& view;
    TTrackerPaintState state;
};

class TInstrumentGridDelegate : public QStyledItemDelegate {
public:
    TInstrumentGridDelegate(TTrackerSheet& sheet, QTableView& view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    std::function<void(QWidget* editor)> editorMade;

private:
    TTrackerSheet& sheet;
};

// The Cmd column's presets.
QStringList CommandPresets();
void SetupTrackerGrid(QTableView& view);
void SetupInstrumentGrid(QTableView& view);
