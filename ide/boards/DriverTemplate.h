// The source of a new I2C driver from the new-driver wizard's answers: the
// tagged header, the class with init, the chosen register methods, one
// example method and the example block the library window fills in.
#pragma once

#include <QString>
#include <cstdint>

struct TDriverInfo {
    QString Name, Version, Description;
    std::int32_t Category = 0;
    QString Chip, I2CAddr;
    std::int32_t I2CAddrDec = 0;
    QString Author;
    bool IncludeRead = false, IncludeWrite = false, IncludeReadWord = false, IncludeSetBit = false;
};

namespace DriverTemplate {
QString CategoryName(int index);
std::int32_t ParseI2CAddress(const QString& text);
// "DRV_" + the name with ASCII letters in upper case + ".kvo".
QString DriverFileName(const QString& name);
// Whether the name can be a driver's class: the scene model's identifier
// check (no reserved word, bounded); false with the reason to show.
bool CheckDriverName(const QString& name, QString& message);
// today: "yyyy-MM-dd"; empty takes the local date (or KIVO_TODAY when set).
// Raises EIdeError with CheckDriverName's reason for a name it refuses.
QString BuildDriverTemplate(const TDriverInfo& info, const QString& today = {});
}  // namespace DriverTemplate
