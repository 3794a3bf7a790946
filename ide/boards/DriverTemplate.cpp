/*
 * Builds the text of a new I2C driver, a .kvo class, from a TDriverInfo, and gives the helpers for
 * its file name, category and address. BuildDriverTemplate has CheckDriverName accept the name
 * first, then appends lines to one list from top to bottom: tagged header, class with init, the
 * register methods chosen by flags, an example method and the example block. Nothing is written to
 * disk; the caller gets the whole source as one string. The name check and the quoting of a string
 * literal come from ISceneModelService, so that service must be available.
 */
#include "boards/DriverTemplate.h"

#include "boards/uDriverMetadataParser.h"
#include "shell/IdeServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uSceneModelService.h"

#include <QDate>
#include <QStringList>

namespace DriverTemplate {

QString CategoryName(int index) {
    // The bound 7 is the length of this table and must change with it. Index 2 gives "sensor"; -1
    // or 7 gives "other".
    static const char* const keys[] = {"pmu", "rtc", "sensor", "display", "radio", "audio", "misc"};
    return index >= 0 && index < 7 ? keys[index] : "other";
}

std::int32_t ParseI2CAddress(const QString& text) { return TDriverParser::ParseI2CAddress(text); }

QString DriverFileName(const QString& name) {
    QString upper = name;
    // Only a to z change and the length stays the same: "bme280" gives "DRV_BME280.kvo", while an
    // accented letter is kept as typed. The name is neither trimmed nor checked here.
    for (QChar& c : upper)
        if (c >= 'a' && c <= 'z') c = QChar(c.unicode() - 'a' + 'A');
    return "DRV_" + upper + ".kvo";
}

namespace {
// A one-line field holding a line break (a paste, an AI's proposal) would
// add lines of code to the source: control characters become blanks.
QString oneLine(const QString& text) {
    QString t = text;
    // Replaced one for one, so a CR LF pair becomes two blanks and a tab becomes one.
    for (QChar& c : t)
        if (c.unicode() < 32 || c.unicode() == 127) c = ' ';
    return t;
}

const char* const kRuler = "// ==================================================";
}  // namespace

bool CheckDriverName(const QString& name, QString& message) {
    return Service<ISceneModelService>().CheckIdentifier(name, "driver", message);
}

QString BuildDriverTemplate(const TDriverInfo& info, const QString& today) {
    // The name becomes the class and part of a string: only as an identifier.
    QString refused;
    if (!CheckDriverName(info.Name, refused)) throw EIdeError(refused);
    QString date = today;
    // The clock is read only when both the argument and the variable are empty.
    if (date.isEmpty()) date = qEnvironmentVariable("KIVO_TODAY");
    if (date.isEmpty()) date = QDate::currentDate().toString("yyyy-MM-dd");
    const QString name = info.Name.trimmed(), addr = oneLine(info.I2CAddr);
    QStringList l;
    // Each entry is one line without its line break, since the join at the end adds the breaks.
    // Free text therefore passes through oneLine before it gets here.
    auto add = [&l](int indent, const QString& text) { l << QString(indent, ' ') + text; };
    auto ruler = [&l] { l << kRuler; };

    ruler();
    add(0, "// @driver " + name);
    add(0, "// @version " + oneLine(info.Version));
    add(0, "// @description " + oneLine(info.Description));
    add(0, "// @category " + CategoryName(info.Category));
    add(0, "// @chip " + oneLine(info.Chip));
    add(0, "// @i2c_addr " + addr);
    add(0, "// @author " + oneLine(info.Author));
    add(0, "// @date " + date);
    ruler();
    // The class opened here stays open through all the method blocks; the unindented "end" after
    // the example method closes it.
    l << "" << "use I2C" << "" << "class " + name << "";
    ruler();
    add(0, QString::fromUtf8("// Inicialización"));
    ruler();
    l << "";
    add(4, "def init(i2c_port)");
    add(8, "this.port = i2c_port");
    // The driver works with I2CAddrDec; the text form appears only in comments. The two fields are
    // not compared here, so the caller must fill them from the same address.
    add(8, "this.addr = " + QString::number(info.I2CAddrDec) + "  // " + addr + " en decimal");
    l << "";
    add(8, "// Definir registros del dispositivo");
    add(8, "// this.REG_CONFIG = 0x00");
    add(8, "// this.REG_DATA = 0x01");
    l << "";
    // QuotedText makes the literal, and the port is joined to it when the generated driver runs.
    add(8, "println(" + Service<ISceneModelService>().QuotedText("[" + name + "] Driver iniciado en puerto ") +
               " + i2c_port.toString())");
    add(4, "end");
    l << "";
    ruler();
    add(0, QString::fromUtf8("// Métodos de Bajo Nivel"));
    ruler();
    l << "";
    const QString reg = QString::fromUtf8("// @param reg int Dirección del registro");
    if (info.IncludeRead) {
        add(4, "// @method read");
        add(4, reg);
        add(4, QString::fromUtf8("// @returns int Valor leído (0-255)"));
        add(4, "// @desc Lee un byte de un registro");
        add(4, "def read(reg)");
        add(8, "var r = I2C.readReg(this.port, this.addr, reg)");
        // A nil result is turned into 0, so callers of the generated read always get a number but
        // cannot tell nil from a register that holds 0.
        add(8, "if (r == nil) then");
        add(12, "return 0");
        add(8, "end");
        add(8, "return r");
        add(4, "end");
        l << "";
    }
    if (info.IncludeWrite) {
        add(4, "// @method write");
        add(4, reg);
        add(4, "// @param val int Valor a escribir (0-255)");
        add(4, "// @returns void");
        add(4, "// @desc Escribe un byte en un registro");
        add(4, "def write(reg, val)");
        add(8, "I2C.writeReg(this.port, this.addr, reg, val)");
        add(4, "end");
        l << "";
    }
    if (info.IncludeReadWord) {
        add(4, "// @method readWord");
        add(4, reg);
        add(4, "// @returns int Valor de 16 bits");
        add(4, "// @desc Lee dos bytes (word) de un registro");
        add(4, "def readWord(reg)");
        // High byte first: with 0x12 at reg and 0x34 at reg + 1 the result is 18 * 256 + 52 =
        // 4660.
        add(8, "var high = this.read(reg)");
        add(8, "var low = this.read(reg + 1)");
        add(8, "return (high * 256) + low");
        add(4, "end");
        l << "";
    }
    if (info.IncludeSetBit) {
        add(4, "// @method setBit");
        add(4, reg);
        add(4, QString::fromUtf8("// @param bit int Número de bit (0-7)"));
        add(4, "// @param state bool Estado del bit");
        add(4, "// @returns void");
        add(4, QString::fromUtf8("// @desc Modifica un bit específico (Read-Modify-Write)"));
        add(4, "def setBit(reg, bit, state)");
        add(8, "var val = this.read(reg)");
        l << "";
        add(8, QString::fromUtf8("// Crear máscara"));
        // The mask is doubled once per bit position: bit 3 goes 1, 2, 4, 8.
        add(8, "var mask = 1");
        add(8, "var i = 0");
        add(8, "while (i < bit)");
        add(12, "mask = mask * 2");
        add(12, "i = i + 1");
        add(8, "end");
        l << "";
        add(8, "if (state) then");
        add(12, "val = val | mask   // Encender bit");
        add(8, "else");
        // XOR flips the bit, so it runs only when the bit is set: 0x0C with mask 0x08 becomes
        // 0x04, but without the test 0x04 would turn into 0x0C.
        add(12, "if ((val & mask) != 0) then");
        add(16, "val = val ^ mask   // Apagar bit");
        add(12, "end");
        add(8, "end");
        l << "";
        add(8, "this.write(reg, val)");
        add(4, "end");
        l << "";
    }
    ruler();
    add(0, QString::fromUtf8("// Métodos de Usuario"));
    ruler();
    l << "";
    add(4, QString::fromUtf8("// TODO: Añade aquí los métodos específicos del dispositivo"));
    l << "";
    add(4, "// @method ejemplo");
    add(4, "// @returns int");
    add(4, QString::fromUtf8("// @desc Método de ejemplo - eliminar o modificar"));
    add(4, "def ejemplo()");
    add(8, "var valor = this.read(0x00)");
    add(8, "println(\"[" + name + "] Valor: \" + valor.toString())");
    add(8, "return valor");
    add(4, "end");
    l << "" << "end" << "";
    ruler();
    // These lines go out as they stand: the {{...}} marks, even the one for the class, are left
    // for whoever uses the example, and the comment prefix keeps the block out of the driver's
    // code.
    for (const char* line : {"// @example", "// use I2C", "// import \"{{PATH}}\"", "//", "// // Inicializar I2C",
                             "// I2C.init({{PORT}}, {{SDA}}, {{SCL}}, 100000)", "//", "// // Crear instancia del driver",
                             "// var {{INSTANCE}} = {{CLASS}}({{PORT}})", "//", "// // Usar el driver",
                             "// var valor = {{INSTANCE}}.ejemplo()", "// @endexample"})
        l << line;
    ruler();
    // join puts breaks only between lines, so the last one gets its own.
    return l.join("\r\n") + "\r\n";
}

}  // namespace DriverTemplate
