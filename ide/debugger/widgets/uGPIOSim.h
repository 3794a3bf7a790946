// TfrmKivoSim, the GPIO simulator window: the pins the user added, with
// their mode, level and analog value as the running program leaves them in
// the shared block, and a column of device cards wired to them that show
// outputs and write inputs back.
#pragma once

#include "debugger/uKivoSimLink.h"
#include "debugger/uKivoSimPins.h"

#include <QAbstractTableModel>
#include <QTimer>
#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTreeView;
class TDeviceCard;

class TPinListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    std::vector<TPinRow> Rows;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void Reset(std::vector<TPinRow> rows);
    void Append(const TPinRow& row);
    void Remove(int index);
    void RowChanged(int index);
    void CellsChanged(int row, int firstColumn, int lastColumn);
};

class TfrmKivoSim : public QWidget {
    Q_OBJECT
public:
    explicit TfrmKivoSim(QWidget* parent = nullptr);
    ~TfrmKivoSim() override;

    // What the main window calls.
    void SaveSimConfig();
    void LoadSimConfig();
    void ClearPins();

    // Its widgets, for the shell and tests.
    QTreeView* VSTPinList = nullptr;
    QPushButton* btnNewGPIO = nullptr;
    QPushButton* btnDeleteGPIO1 = nullptr;
    QLabel* lblStatus = nullptr;
    QTimer tmrUpdate;
    QComboBox* DeviceEditor = nullptr;
    QSpinBox* AnalogEditor = nullptr;
    QScrollArea* FScrollBox = nullptr;

    const std::vector<TPinRow>& Rows() const { return model.Rows; }
    const std::vector<TDeviceCard*>& Cards() const { return cards; }
    TDeviceCard* FindCard(int gpio) const;
    bool Connected() const { return link.Connected(); }
    QString StatusText() const;
    TKivoSimLink& Link() { return link; }
    // Whole refresh cycles done (block read, cards and list repainted).
    long RefreshCount() const { return refreshes; }

    bool AddPinRow(int gpio);
    bool PinExists(int gpio) const;
    // The "Connected to" choice for a row, as the drop-down applies it.
    void ChooseDevice(int row, const QString& name);
    void CreateCardForPin(int gpio, int kind);
    void RemoveCardForPin(int gpio);

public slots:
    void tmrUpdateTimer();
    void btnNewGPIOClick();
    void btnDeleteGPIO1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ConnectSharedMemory();
    void DisconnectSharedMemory();
    void SetStatus(const QString& text, TSimColor colour);
    void RefreshPins();
    void PaintGenerators();
    void UpdateCards();
    void RefreshRow(std::size_t row, const std::uint8_t* block, std::int64_t now);
    void HideEditors();
    void VSTPinListClick(const QModelIndex& index);
    void ApplyDeviceChoice();
    void ApplyAnalogEdit();
    void FreeAllCards();
    void LayoutCards();
    int RowOf(int gpio) const;
    void SetRowAnalog(int gpio, int value);
    void WriteLevel(int gpio, std::uint8_t level);
    void WriteAnalog(int gpio, int value);
    std::uint8_t PinMode(int gpio) const;
    void ConnectCard(TDeviceCard* card);
    void ShowAnalogOnCard(int gpio, int value, bool moveKnob);

    TKivoSimLink link;
    TPinListModel model;
    std::vector<TDeviceCard*> cards;
    QWidget* cardBox = nullptr;
    int editorRow = -1;
    bool applying = false;
    long refreshes = 0;
    QString statusText;
};

// The one simulator window while it exists (the main window's reference).
TfrmKivoSim*& KivoSimWindow();
