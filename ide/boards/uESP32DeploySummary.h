// The Deploy page's summary: sixteen lines stating the board as the settings
// hold it, each coloured by whether it is in order, and the warnings of the
// configuration checks. Advisory only: the operations make their own tests.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TBoardTools;

namespace uESP32DeploySummary {
// Colours as #RRGGBB values.
constexpr std::uint32_t clPlain = 0xFFFFFF, clGood = 0x80D860, clAttention = 0xFFB000, clBlocking = 0xFF4E4E,
                        clDisabled = 0x808080, clWarnings = 0xE8B04A;

struct TSummaryLine {
    QString Caption;  // "Chip:"
    QString Name;     // the value label's name: "lblSumChip"
    QString Text;
    std::uint32_t Colour = clPlain;
};

struct TDeploySummary {
    std::vector<TSummaryLine> Lines;  // the left column's eight, then the right's
    QStringList Warnings;
    QString WarningsText;             // what lblSumWarnings reads
    std::uint32_t WarningsColour = clGood;
    const TSummaryLine* Find(const QString& name) const;
};

TDeploySummary BuildDeploySummary(TBoardTools& tools);
}  // namespace uESP32DeploySummary
