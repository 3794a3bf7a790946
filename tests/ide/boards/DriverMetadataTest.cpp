// Driver sources to records: the header tags, the documented and
// undocumented methods, the example block, and the cache of a library.
#include "boards/DriverTemplate.h"
#include "boards/uDriverCacheManager.h"
#include "boards/uDriverMetadataParser.h"
#include "scenes/codegen/uSceneModelProvider.h"
#include "shell/IdeServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uSceneModelService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <utime.h>

namespace {
// Uses a new parser for each text, so nothing left over from one source can influence the next.
TDriverMetadata parse(const QString& text) { return TDriverParser().ParseContent(text); }

TEST(DriverMetadataTest, HeaderTagsAndTheirDefaults) {
    // The smallest valid header: a name and an address. The chip falls back to the driver's name,
    // and 0x76 is 7 * 16 + 6 = 118.
    const TDriverMetadata bare = parse("// @driver BMP280\n// @i2c_addr 0x76\nclass BMP280\nend\n");
    ASSERT_TRUE(bare.IsValid) << bare.ErrorMessage.toStdString();
    EXPECT_EQ(bare.Version, "1.0.0");
    EXPECT_EQ(bare.Category, "other");
    EXPECT_EQ(bare.Author, "Unknown");
    EXPECT_EQ(bare.Chip, "BMP280");
    EXPECT_EQ(bare.I2CAddrDec, 118);
    EXPECT_FALSE(bare.HasDefaultPins);

    // The text mixes CRLF, a lone CR and LF, and its author tag has no comment marks; all of these
    // must still split into lines and tags. The category is lowered, and the version loses the
    // blanks around it.
    const TDriverMetadata full = parse("// @driver Clock\r\n// @i2c_addr 68\r\n// @category Sensor\r\n"
                                       "//   @version 2.1  \r\n// @Version 9\r\n// @default_sda 8\r\n"
                                       "@author Ana\rclass Clock\n// @version 3\n");
    EXPECT_EQ(full.Category, "sensor");
    EXPECT_EQ(full.Version, "2.1");  // neither @Version nor a tag after the class line
    EXPECT_EQ(full.Author, "Ana");
    EXPECT_EQ(full.I2CAddrDec, 68);
    EXPECT_EQ(full.DefaultSDA, 8);
    // A data pin without a clock pin does not count as a set of default pins, although the value
    // itself is kept.
    EXPECT_FALSE(full.HasDefaultPins);

    // The rows follow the order of the checks: blank text first, then the name, then the address.
    // The messages are compared word for word, so their language is part of the expectation.
    const struct {
        const char* text;
        const char* error;
    } invalid[] = {{"  \n ", "Empty content"},
                   {"// @i2c_addr 0x20\n", "Falta tag @driver"},
                   {"// @driver X\n", "Falta tag @i2c_addr"}};
    for (const auto& c : invalid) {
        const TDriverMetadata m = parse(c.text);
        EXPECT_FALSE(m.IsValid);
        EXPECT_EQ(m.ErrorMessage, c.error);
    }
    // A missing file is reported in the returned record, like the other failures, and not by an
    // exception.
    EXPECT_EQ(TDriverParser().ParseFile("/nonexistent/x.kvo").ErrorMessage, "File not found: /nonexistent/x.kvo");
}

TEST(DriverMetadataTest, AddressesReadDecimalFirstThenHexadecimal) {
    // Digits alone are read as decimal: "76" is 76, not 118. Hexadecimal is tried when that fails,
    // so "4C" also gives 4 * 16 + 12 = 76. Text that fits neither gives 0.
    const struct {
        const char* text;
        int value;
    } cases[] = {{"0x3C", 60}, {"0X3c", 60}, {"60", 60}, {"3C", 60}, {"$3C", 60}, {"76", 76},
                 {"4C", 76},   {"0", 0},     {"", 0},    {"zz", 0},  {" 0x76 ", 118}};
    for (const auto& c : cases) EXPECT_EQ(TDriverParser::ParseI2CAddress(c.text), c.value) << c.text;
    // An unreadable address still counts as a present tag, so the driver stays valid with address
    // 0 and cannot be told from one that really says 0.
    const TDriverMetadata m = parse("// @driver X\n// @i2c_addr zz\n");
    EXPECT_TRUE(m.IsValid);
    EXPECT_EQ(m.I2CAddrDec, 0);
}

TEST(DriverMetadataTest, MethodsDocumentedAndUndocumented) {
    const TDriverMetadata m = parse("// @driver X\n// @i2c_addr 1\nclass X\n"
                                    "    def init(i2c_port)\n"                       // hidden: undocumented init
                                    "    def fill(a, b = 2)\n"                       // undocumented, listed
                                    "    // @method read\n    def write(reg, v)\n"   // the documentation is dropped
                                    "    // @method get\n    // @param reg int Register\n    // @param extra\n"
                                    "    // @returns int\n    def get\n"             // no parentheses: stays open
                                    "    def get(reg)\n"
                                    "    // @method init\n    // @desc Starts\n    def init(port)\n");
    // Six different definitions leave three records. The undocumented init and write are hidden,
    // and the "read" block is dropped because the definition after it has another name.
    ASSERT_EQ(m.Methods.size(), 3u);
    EXPECT_EQ(m.Methods[0].Name, "fill");
    EXPECT_EQ(m.Methods[0].ParamsText, "a, b = 2");
    ASSERT_EQ(m.Methods[0].Params.size(), 2u);
    // The parameter list is split at the commas and nothing more, so a default value stays part of
    // the name and the type is reported as "any".
    EXPECT_EQ(m.Methods[0].Params[1].Name, "b = 2");
    EXPECT_EQ(m.Methods[0].Params[1].ParamType, "any");
    EXPECT_EQ(m.Methods[0].Returns, "void");
    EXPECT_EQ(m.Methods[1].Name, "get");
    EXPECT_EQ(m.Methods[1].Returns, "int");
    // Two parameter tags but one parameter, in line with the signature get(reg). The tag's text is
    // kept whole as the description, with name and type still in it.
    ASSERT_EQ(m.Methods[1].Params.size(), 1u);
    EXPECT_EQ(m.Methods[1].Params[0].Desc, "reg int Register");
    // Documentation is what makes init visible: the same name without a block, at the top of the
    // source, is not listed.
    EXPECT_EQ(m.Methods[2].Name, "init");
    EXPECT_EQ(m.Methods[2].Desc, "Starts");
    // write was undocumented and is one of the hidden names.
}

TEST(DriverMetadataTest, TheExampleBlockLosesItsCommentMarks) {
    const TDriverMetadata m = parse("// @driver X\n// @i2c_addr 1\n// @example\n//   indented\n//\n// use I2C  \n"
                                    "// @endexample\n// @example\n// second\n");
    // The block is trimmed as a whole, which takes the indentation of its first line and the
    // blanks after its last. An empty comment becomes an empty line, and lines are joined with
    // CRLF. The second, unclosed block does not replace the first.
    EXPECT_EQ(m.ExampleTemplate, "indented\r\n\r\nuse I2C");
    // On its own, the helper removes the marks and a single blank, keeping deeper indentation; the
    // trimming seen above is a separate step.
    EXPECT_EQ(TDriverParser::StripExampleLine("//   x"), "  x");
}

// The template takes the driver's name through the scene model's checks.
class DriverTemplateTest : public ::testing::Test {
protected:
    // Checking a name needs this service, and building a template checks the name, so without it
    // each test here would see its driver refused.
    void SetUp() override { InstallSceneModelProvider(); }
    // The service is shared by the whole process, so it is cleared to keep it from leaking into
    // later tests. Clearing it twice is harmless, as one test already does so itself.
    void TearDown() override { ProvideService<ISceneModelService>(nullptr); }
};

TEST_F(DriverTemplateTest, TheTemplateReadsBackAsAValidDriver) {
    // The values are matched by position, so a new field in the middle of TDriverInfo would shift
    // them. Category 2 is "sensor", and the address is given both as text and as its decimal
    // value.
    TDriverInfo info{"Bmp280", "1.2", "Pressure\nsensor", 2, "BMP280", "0x76", 118, "Ana", true, true, true, true};
    const QString text = DriverTemplate::BuildDriverTemplate(info, "2026-12-19");
    const QStringList lines = text.split("\r\n");
    EXPECT_TRUE(text.endsWith("ejemplo()\r\n// @endexample\r\n// ==================================================\r\n"));
    EXPECT_EQ(lines[0], "// ==================================================");
    EXPECT_EQ(lines[3], "// @description Pressure sensor");  // a line break cannot add code
    EXPECT_EQ(lines[4], "// @category sensor");
    EXPECT_EQ(lines[8], "// @date 2026-12-19");
    EXPECT_EQ(lines[13], "class Bmp280");
    // Generated code uses the decimal number and shows the text form just as a comment, so the two
    // fields must describe the same address.
    EXPECT_EQ(lines[21], "        this.addr = 118  // 0x76 en decimal");
    EXPECT_TRUE(lines.contains("            val = val | mask   // Encender bit"));
    // Feeding the template to the parser ties the two together: a tag renamed on one side fails
    // here even if the text checks above still pass.
    const TDriverMetadata m = parse(text);
    ASSERT_TRUE(m.IsValid) << m.ErrorMessage.toStdString();
    EXPECT_EQ(m.Name, "Bmp280");
    EXPECT_EQ(m.Chip, "BMP280");
    EXPECT_EQ(m.I2CAddrDec, 118);
    QStringList names;
    for (const TMethodInfo& method : m.Methods) names << method.Name;
    EXPECT_EQ(names, QStringList({"read", "write", "readWord", "setBit", "ejemplo"}));
    EXPECT_EQ(m.Methods[0].Params[0].Desc, QString::fromUtf8("reg int Dirección del registro"));
    EXPECT_EQ(m.Methods[4].Returns, "int");
    EXPECT_TRUE(m.ExampleTemplate.startsWith("use I2C"));
    EXPECT_TRUE(m.ExampleTemplate.endsWith("var valor = {{INSTANCE}}.ejemplo()"));

    // An empty version leaves a bare tag, and category 7 is out of range and becomes "other". The
    // low-level heading is written even with no methods under it, so the next heading follows
    // directly.
    TDriverInfo bare{"Y", "", "", 7, "", "1", 1, ""};
    const QStringList plain = DriverTemplate::BuildDriverTemplate(bare, "2026-01-01").split("\r\n");
    EXPECT_EQ(plain[2], "// @version ");
    EXPECT_EQ(plain[4], "// @category other");
    EXPECT_EQ(plain.mid(30, 5), QStringList({"// ==================================================",
                                             QString::fromUtf8("// Métodos de Bajo Nivel"),
                                             "// ==================================================", "",
                                             "// =================================================="}));
    EXPECT_EQ(DriverTemplate::CategoryName(6), "misc");
    EXPECT_EQ(DriverTemplate::CategoryName(-1), "other");
    // The file name is the driver's name in capitals with a prefix, so names that differ just by
    // case share one file.
    EXPECT_EQ(DriverTemplate::DriverFileName("Bmp280"), "DRV_BMP280.kvo");
    EXPECT_EQ(DriverTemplate::DriverFileName("seesaw_gamepad"), "DRV_SEESAW_GAMEPAD.kvo");
}

TEST_F(DriverTemplateTest, ANameThatCannotBeAClassIsRefusedWithTheReason) {
    // Each row fails for one reason. Reserved words are matched in any case, as "While" shows, but
    // quoted as typed. 49 characters is one past the limit.
    const struct {
        QString Name, Reason;
    } cases[] = {
        {"X\"); INJ(\"q", "A driver name can only have letters, digits and \"_\"."},
        {"end", "\"end\" is a reserved word of the KIVO language. Pick another name."},
        {"While", "\"While\" is a reserved word of the KIVO language. Pick another name."},
        {"this", "\"this\" is a reserved word of the KIVO language. Pick another name."},
        {"println", "\"println\" is a reserved word of the KIVO language. Pick another name."},
        {"9lives", "A driver name has to start with a letter."},
        {"  ", "Give the driver a name first."},
        {QString(49, 'D'), "A driver name can have at most 48 characters."},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        QString reason;
        EXPECT_FALSE(DriverTemplate::CheckDriverName(c.Name, reason)) << c.Name.toStdString();
        EXPECT_EQ(reason, c.Reason) << c.Name.toStdString();
        TDriverInfo info{c.Name, "1", "", 2, "X", "0x10", 16, ""};
        // The builder runs the name check itself, so a caller that skips CheckDriverName gets an
        // exception and no text.
        EXPECT_THROW(DriverTemplate::BuildDriverTemplate(info, "2026-01-01"), EIdeError) << c.Name.toStdString();
        // The command-line tool refuses it the same way, printing no code.
        QFile json(dir.filePath("driver.json"));
        ASSERT_TRUE(json.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The JSON library escapes the quotes in the first name, so the tool receives exactly the
        // same characters as the calls above.
        json.write(QByteArray::fromStdString(nlohmann::json{{"Name", c.Name.toStdString()}, {"I2CAddr", "0x10"}}.dump()));
        json.close();
        QProcess tool;
        tool.start(KIVO_BOARD_TOOL, {"driver-template", json.fileName()});
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 1) << c.Name.toStdString();
        EXPECT_EQ(tool.readAllStandardOutput(), "") << c.Name.toStdString();
        // The reason goes to the error stream while standard output stays empty, so a script that
        // redirects the output does not save a message as a driver.
        EXPECT_EQ(QString::fromUtf8(tool.readAllStandardError()).trimmed(), c.Reason) << c.Name.toStdString();
    }
    QString reason;
    // 48 characters is the longest name accepted. The next check shows that blanks around a name
    // are ignored and that an underscore may also come first.
    EXPECT_TRUE(DriverTemplate::CheckDriverName(QString(48, 'D'), reason));
    EXPECT_TRUE(DriverTemplate::CheckDriverName(" _Bmp_280 ", reason));
    // Without the scene model nothing is generated.
    ProvideService<ISceneModelService>(nullptr);
    EXPECT_FALSE(DriverTemplate::CheckDriverName("Bmp280", reason));
}

TEST_F(DriverTemplateTest, TheTemplateCompilesAndRunsWithTheRealCompilerAndVm) {
    QTemporaryDir project;
    QDir().mkpath(project.filePath("Drivers"));
    TDriverInfo info{"Bmp280", "1.0", "", 2, "BMP280", "0x76", 118, "", true, true, true, true};
    // The program imports this file by its path, so folder and file name must match what
    // DriverFileName produces, here DRV_BMP280.kvo.
    QFile driver(project.filePath("Drivers/" + DriverTemplate::DriverFileName(info.Name)));
    ASSERT_TRUE(driver.open(QIODevice::WriteOnly));
    driver.write(DriverTemplate::BuildDriverTemplate(info).toUtf8());
    driver.close();
    QFile main(project.filePath("main.kvo"));
    ASSERT_TRUE(main.open(QIODevice::WriteOnly));
    main.write("use I2C\nimport \"Drivers/DRV_BMP280.kvo\"\nvar s = Bmp280(1)\ns.setBit(3, 2, true)\n"
               "println(\"word \" + s.readWord(16).toString())\n");
    main.close();
    QProcess compiler;
    // The source is named without a folder, and the VM later opens main.kxr the same way, so both
    // processes must run in the project folder.
    compiler.setWorkingDirectory(project.path());
    compiler.start(KIVO_COMPILER_BINARY, {"-i", "main.kvo"});
    ASSERT_TRUE(compiler.waitForFinished(60000));
    // Stops the test here, since without a successful build the VM would have no program to run.
    ASSERT_EQ(compiler.exitCode(), 0) << compiler.readAll().toStdString();
    QProcess vm;
    vm.setWorkingDirectory(project.path());
    vm.start(KIVO_VM_BINARY, {"main.kxr"});
    ASSERT_TRUE(vm.waitForFinished(60000));
    const QString output = QString::fromUtf8(vm.readAll());
    // The 1 is the argument of Bmp280(1), so this line shows that the constructor ran with it. The
    // next check shows that setBit and readWord got through as well, with 0 as the word read.
    EXPECT_TRUE(output.contains("[Bmp280] Driver iniciado en puerto 1")) << output.toStdString();
    EXPECT_TRUE(output.contains("word 0")) << output.toStdString();
}

// A library folder of sources and its cache.
class DriverCacheTest : public ::testing::Test {
protected:
    // Creates the folders on the way. A failed assertion ends just this helper, not the test that
    // called it, so the test goes on with the file missing.
    void write(const QString& relative, const QByteArray& text) {
        const QString p = dir.path() + "/" + relative;
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Modification times an hour back, so a fresh cache is newer.
    void ageSources() {
        // Takes its list from the manager's own scan, so it ages the driver sources and leaves the
        // cache file's time alone. Without it, a source written in the same second as the cache
        // could not be told apart reliably by age.
        for (const QString& f : TDriverCacheManager(dir.path()).ScanDriverFiles(dir.path() + "/")) {
            const time_t t = time(nullptr) - 3600;
            utimbuf times{t, t};
            utime(f.toUtf8().constData(), &times);
        }
    }
    QTemporaryDir dir;
};

TEST_F(DriverCacheTest, ACacheWrittenLoadsBackEqualAndStaysUntilASourceChanges) {
    write("sensor/DRV_BME280.kvo", "// @driver BME280x\n// @chip BME280\n// @i2c_addr 0x76\n// @default_sda 8\n"
                                   "// @default_scl 9\nclass BME280x\n// @method temp\n// @param unit\n"
                                   "// @desc Reads\ndef temp(unit)\nend\n");
    write("DRV_A.kvo", "// @driver Alpha\n// @i2c_addr 0x20\n// @category RTC\n");
    // The same name as the first driver in another case and with another address, so a lookup has
    // to choose between the two.
    write("other/DRV_A2.kvo", "// @driver alpha\n// @i2c_addr 0x21\n");
    ageSources();
    TDriverCacheManager built(dir.path());
    built.EnsureUpToDate();
    ASSERT_EQ(built.Count(), 3);
    EXPECT_EQ(built.GetDriver(0).Name, "Alpha");  // the folder's own sources first
    // Subfolders follow the top folder in name order, which puts "other" before "sensor" and the
    // BME280 at index 2. The relative path starts with "drivers/" whatever the folder is really
    // called.
    EXPECT_EQ(built.GetDriver(1).RelativePath, "drivers/other/DRV_A2.kvo");
    // Two drivers match in any case; the first in the list wins, so the address is 0x20 and not
    // 0x21.
    EXPECT_EQ(built.FindByName("ALPHA").I2CAddr, "0x20");
    EXPECT_EQ(built.FilterByCategory("rtc").size(), 1u);
    ASSERT_EQ(built.Search("bme").size(), 1u);
    // An empty search finds nothing; it does not return the whole list.
    EXPECT_TRUE(built.Search("").empty());
    EXPECT_FALSE(built.IsStale());

    // A second manager on the same folder has to take everything from the cache file, so the
    // checks below show what the file keeps.
    TDriverCacheManager loaded(dir.path());
    ASSERT_TRUE(loaded.LoadCache());
    EXPECT_FALSE(loaded.IsStale());
    ASSERT_EQ(loaded.Count(), 3);
    const TDriverMetadata bme = loaded.GetDriver(2);
    EXPECT_EQ(bme.FilePath, dir.path() + "/sensor/DRV_BME280.kvo");
    EXPECT_EQ(bme.Chip, "BME280");
    EXPECT_EQ(bme.DefaultSDA, 0);  // pins are not kept
    ASSERT_EQ(bme.Methods.size(), 1u);
    EXPECT_EQ(bme.Methods[0].ParamsText, "unit");
    // A method's parameter text survives the cache but its parsed parameters do not. Code that
    // needs those, or the default pins, has to parse the source again.
    EXPECT_TRUE(bme.Methods[0].Params.empty());
    EXPECT_TRUE(bme.IsValid);

    // A newer source, another source, a cache of another version: rebuilt.
    write("DRV_A.kvo", "// @driver Alpha\n// @i2c_addr 0x22\n");
    // The rewritten source has the current time and is newer than the cache. Ageing it afterwards
    // removes this cause, so that the next rebuild is due to the added file.
    EXPECT_TRUE(loaded.IsStale());
    ageSources();
    write("bad.kvo", "no tags");
    ageSources();
    loaded.EnsureUpToDate();
    // Four sources now give three entries, because the one without tags is invalid.
    EXPECT_EQ(loaded.Count(), 3);
    EXPECT_TRUE(loaded.IsStale());  // the invalid source is counted but not cached
    QFile::remove(dir.path() + "/bad.kvo");
    QFile cache(loaded.CacheFile);
    ASSERT_TRUE(cache.open(QIODevice::ReadWrite));
    // The replacement depends on the exact spacing the cache is written with. If that changed, the
    // version would stay as it was, LoadCache would succeed and the last check would fail.
    QByteArray text = cache.readAll().replace("\"version\": \"1.0\"", "\"version\": \"1.1\"");
    cache.resize(0);
    cache.write(text);
    cache.close();
    EXPECT_FALSE(TDriverCacheManager(dir.path()).LoadCache());
}

TEST_F(DriverCacheTest, EntriesThatPointOutsideTheLibraryAreDroppedAndTheCacheRebuilt) {
    write("DRV_A.kvo", "// @driver Alpha\n// @i2c_addr 0x20\n");
    ageSources();
    TDriverCacheManager built(dir.path());
    built.Rebuild();
    QFile cache(built.CacheFile);
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    const QByteArray good = cache.readAll();
    cache.close();
    // Each pair spoils one field of the single entry: a path that climbs out, an absolute path, a
    // file name with a parent folder, and a file name with an escaped quote in it.
    for (const auto& [from, to] : {std::pair<QByteArray, QByteArray>{"\"drivers/DRV_A.kvo\"", "\"drivers/../../etc/x.kvo\""},
                                   {"\"drivers/DRV_A.kvo\"", "\"/etc/passwd\""},
                                   {"\"file\": \"DRV_A.kvo\"", "\"file\": \"../Main.kvo\""},
                                   {"\"file\": \"DRV_A.kvo\"", "\"file\": \"a\\\"b.kvo\""}}) {
        // Starts from the untouched copy each time, because the rebuild at the end of the previous
        // round has rewritten the file.
        QByteArray bad = good;
        bad.replace(from, to);
        // Guards the test itself: if the cache format changed and nothing was replaced, the later
        // checks would be run on a good cache.
        ASSERT_NE(bad, good) << from.constData();
        ASSERT_TRUE(cache.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cache.write(bad);
        cache.close();
        TDriverCacheManager m(dir.path());
        // A bad entry does not make the load fail; it is left out. One source against no entries
        // then makes the cache stale, and that is what lets EnsureUpToDate restore the driver.
        ASSERT_TRUE(m.LoadCache());
        EXPECT_EQ(m.Count(), 0) << to.constData();
        EXPECT_TRUE(m.IsStale());
        m.EnsureUpToDate();
        ASSERT_EQ(m.Count(), 1);
        EXPECT_EQ(m.GetDriver(0).FilePath, dir.path() + "/DRV_A.kvo");
    }
}
}  // namespace
