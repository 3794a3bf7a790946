// The model against the compiler the user runs: every sample program passes
// both, and broken copies of them (a token deleted, a line blanked) get the
// same syntax verdict, with the first error on the same line.
#include "language/KIVOLexer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

namespace {

// FirstLine means something just when Rejects is set. It is the lowest line among the errors, not
// that of the error printed first.
struct Verdict {
    bool Rejects = false;
    int FirstLine = 0;  // 0: none known
};

// Both channels are merged, so an error is seen whichever stream it goes to. A program still
// running after a minute is killed, and the second wait lets it end before the text printed so far
// is read.
QString Output(const QString& program, const QStringList& args, const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(p.readAll());
}

// The compiler's syntax verdict: its scanner, parser and preprocessor errors
// and the argument count of a built-in.
Verdict CompilerVerdict(const QString& folder, const QString& file) {
    // The name is relative to the case's own folder, and the program goes beside it. As no two
    // cases share a folder, several compilers can run at once.
    const QString out = Output(KIVO_COMPILER_BINARY, {"-i", file, "-o", file + ".kxr"}, folder);
    static const QRegularExpression line(R"(^(\w+) Error\s+\|\s*L(\d+)\s*,\s*C(\d+)\s*\|(.*)$)",
                                         QRegularExpression::MultilineOption);
    Verdict v;
    for (auto it = line.globalMatch(out); it.hasNext();) {
        auto m = it.next();
        const QString tag = m.captured(1);
        // Errors of later stages are passed over, because the linter is run with --syntax-only.
        // Argument counts of built-ins are let in since the model checks them while parsing.
        const bool syntax = tag == "Scanner" || tag == "Parser" || tag == "Preprocesor" ||
                            (tag == "Compiler" && m.captured(4).contains("Wrong number of arguments"));
        if (!syntax) continue;
        const int l = m.captured(2).toInt();
        if (!v.Rejects || (l > 0 && l < v.FirstLine)) v.FirstLine = l;
        v.Rejects = true;
    }
    return v;
}

// kivo-lint over many files at once: the verdict of each.
std::map<QString, Verdict> LintVerdicts(const QStringList& files) {
    std::map<QString, Verdict> verdicts;
    // Every file gets an entry first, so one without a line in the output counts as accepted.
    for (const QString& f : files) verdicts[f];
    const QString out = Output(KIVO_LINT_BINARY, QStringList{"--syntax-only"} + files, QDir::currentPath());
    // Warnings do not match. The greedy first group takes in colons that belong to the path
    // itself, such as that of a drive letter.
    static const QRegularExpression line(R"(^(.*):(\d+):(\d+): error: )", QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(out); it.hasNext();) {
        auto m = it.next();
        auto found = verdicts.find(m.captured(1));
        // Errors found in an imported neighbour carry that file's path and do not count against
        // the importing case.
        if (found == verdicts.end()) continue;
        Verdict& v = found->second;
        const int l = m.captured(2).toInt();
        if (!v.Rejects || l < v.FirstLine) v.FirstLine = l;
        v.Rejects = true;
    }
    return verdicts;
}

// A file that cannot be opened reads as empty.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Both verdicts start as "accepts" and are filled in after all the cases have been made.
struct Case {
    QString Kind;    // "unchanged", "token", "line"
    QString Source;  // the sample it was made from
    QString Change;  // what was changed
    QString Folder, File;
    Verdict Compiler, Model;
};

// Deterministic: the same cases on every run.
struct Lcg {
    std::uint32_t State;
    // The unsigned product wraps around at 32 bits by design. The low bits of such a generator
    // repeat quickly, so eight are dropped before the remainder is taken. The result lies in 0 to
    // n - 1, and n must not be 0.
    std::uint32_t Next(std::uint32_t n) {
        State = State * 1664525u + 1013904223u;
        return (State >> 8) % n;
    }
};

// Every sample is copied unchanged, and those not imported by others also give up to ten broken
// copies: six with a token deleted and four with a line blanked. All cases are written first, then
// judged by both programs, and last compared. Unchanged samples have to agree one by one, while
// the broken ones are held to ratios.
TEST(LanguageAgreement, ModelAndCompilerAgreeOnSamplesAndBrokenCopies) {
    const QString root = KIVO_SOURCE_DIR;
    QStringList samples;
    for (const char* folder : {"tests/programs", "examples", "bench"}) {
        QDirIterator it(root + "/" + folder, {"*.kvo"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) samples << it.next();
    }
    // A directory iterator promises no order. The case numbers seed the random choices, so the
    // order has to be fixed for every run to make the same cases.
    samples.sort();
    // With a wrong root folder the list would be empty and the loops below would have nothing to
    // compare.
    ASSERT_GE(samples.size(), 50);

    // Files another sample imports are not programs of their own.
    std::set<QString> imported;
    // The pattern contains a parenthesis followed by a quote, which would end a plain raw string;
    // the "re" delimiter prevents that.
    static const QRegularExpression importLine(R"re(^\s*import\s+"([^"]+)")re", QRegularExpression::MultilineOption);
    for (const QString& s : samples)
        for (auto it = importLine.globalMatch(QString::fromUtf8(ReadAll(s))); it.hasNext();) {
            QString name = it.next().captured(1);
            if (!name.endsWith(".kvo")) name += ".kvo";
            // The canonical path removes ".." and symbolic links, so that one file reached by two
            // spellings matches. It is empty for a file that does not exist, which no sample can
            // equal.
            imported.insert(QFileInfo(QFileInfo(s).dir(), name).canonicalFilePath());
        }

    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    std::vector<Case> cases;
    int n = 0;
    for (const QString& s : samples) {
        const QByteArray text = ReadAll(s);
        const QString rel = QDir(root).relativeFilePath(s);
        auto addCase = [&](const QString& kind, const QString& change, const QByteArray& broken) {
            // The running number names the folder, so copies of one sample never overwrite each
            // other.
            const QString folder = work.path() + "/" + QString::number(++n);
            QDir().mkpath(folder);
            // The sample's neighbours and the folders below it, for its imports.
            const QDir home = QFileInfo(s).dir();
            for (QDirIterator f(home.path(), {"*.kvo"}, QDir::Files, QDirIterator::Subdirectories); f.hasNext();) {
                const QString target = folder + "/" + home.relativeFilePath(f.next());
                QDir().mkpath(QFileInfo(target).path());
                QFile::copy(f.filePath(), target);
            }
            // The loop above has copied the sample itself too. That copy is taken away so that its
            // place goes to a newly created file holding the changed text.
            QFile::remove(folder + "/" + QFileInfo(s).fileName());
            QFile out(folder + "/" + QFileInfo(s).fileName());
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(broken);
            out.close();
            cases.push_back({kind, rel, change, folder, QFileInfo(s).fileName(), {}, {}});
        };
        // The compiler writes its program beside the source: every case, the
        // unchanged ones too, is a copy in the temporary folder.
        addCase("unchanged", "", text);
        // An imported file still gets its unchanged case but no broken ones.
        if (imported.count(QFileInfo(s).canonicalFilePath())) continue;

        // The sample's tokens and lines.
        std::vector<std::pair<int, int>> spans;  // byte offset, length
        std::vector<int> lineStarts{0};
        for (int i = 0; i < text.size(); ++i)
            if (text[i] == '\n') lineStarts.push_back(i + 1);
        // Columns count bytes, as do offsets in the QByteArray, so the two agree even after
        // letters outside ASCII.
        TLexer lexer(-1, "", text.toStdString(), true);
        for (const TToken* t = lexer.NextToken(); t->Kind != ttEOF; t = lexer.NextToken()) {
            const int start = lineStarts[t->Line - 1] + t->Column - 1;
            // The end is taken from Position, not EndColumn, because the latter leaves out the
            // quotes of a string and the deletion would be too short.
            spans.emplace_back(start, t->Position - 1 - start);
        }
        std::vector<int> codeLines;
        for (std::size_t l = 0; l < lineStarts.size(); ++l) {
            // The end stops before the line feed; the last line runs to the end of the text.
            const int b = lineStarts[l], e = l + 1 < lineStarts.size() ? lineStarts[l + 1] - 1 : int(text.size());
            if (!text.mid(b, e - b).trimmed().isEmpty()) codeLines.push_back(int(l));
        }
        // The seed depends on the number of cases made so far, so adding a sample also changes the
        // choices for the samples sorted after it.
        Lcg rng{static_cast<std::uint32_t>(0x9e3779b9u ^ (n * 2654435761u))};
        std::set<std::size_t> usedTokens;
        // The second condition is needed when a sample has fewer than six tokens: the inner loop
        // draws until it finds an unused one and would otherwise never end. With no tokens at all
        // it also keeps 0 away from Next.
        for (int i = 0; i < 6 && usedTokens.size() < spans.size(); ++i) {
            std::size_t k;
            do k = rng.Next(static_cast<std::uint32_t>(spans.size()));
            while (usedTokens.count(k));
            usedTokens.insert(k);
            QByteArray broken = text;
            broken.remove(spans[k].first, spans[k].second);
            // Counts the line starts at or before the offset, which is the line counted from 1:
            // starts 0, 2, 5 and offset 3 give 2.
            const int line = int(std::upper_bound(lineStarts.begin(), lineStarts.end(), spans[k].first) - lineStarts.begin());
            addCase("token", QString("line %1: token \"%2\" deleted").arg(line).arg(QString::fromUtf8(text.mid(spans[k].first, spans[k].second))), broken);
        }
        std::set<int> usedLines;
        // Lines are drawn from those with text, as blanking an empty one would change nothing.
        for (int i = 0; i < 4 && usedLines.size() < codeLines.size(); ++i) {
            int l;
            do l = codeLines[rng.Next(static_cast<std::uint32_t>(codeLines.size()))];
            while (usedLines.count(l));
            usedLines.insert(l);
            QByteArray broken = text;
            const int b = lineStarts[l];
            const int e = std::size_t(l + 1) < lineStarts.size() ? lineStarts[l + 1] - 1 : int(text.size());
            // The line feed and a CR before it stay, so the lines below keep their numbers and no
            // lone CR or LF appears in a file with CR LF ends.
            int end = e;
            if (end > b && broken[end - 1] == '\r') --end;
            broken.remove(b, end - b);
            addCase("line", QString("line %1 blanked").arg(l + 1), broken);
        }
    }

    // The compiler, a few at a time.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t)
        pool.emplace_back([&] {
            // The atomic counter gives each index to one thread, which writes to that element
            // alone. The vector does not grow meanwhile, so no lock is needed; the join below
            // comes before the verdicts are read.
            for (std::size_t i; (i = next++) < cases.size();) cases[i].Compiler = CompilerVerdict(cases[i].Folder, cases[i].File);
        });
    for (auto& t : pool) t.join();
    QStringList files;
    for (const Case& c : cases) files << c.Folder + "/" + c.File;
    auto model = LintVerdicts(files);
    // The key has to be spelled exactly as in the list handed to the linter, since its output is
    // matched by path.
    for (Case& c : cases) c.Model = model[c.Folder + "/" + c.File];

    // (a) The samples.
    for (const Case& c : cases) {
        if (c.Kind != "unchanged") continue;
        // Agreement is asked for, not acceptance: a sample that both reject passes.
        EXPECT_EQ(c.Model.Rejects, c.Compiler.Rejects) << c.Source.toStdString();
    }

    // (b) The table.
    struct Row {
        int Cases = 0, CompilerRejects = 0, ModelRejects = 0, Same = 0, BothReject = 0, SameLine = 0;
    };
    std::map<QString, Row> rows;
    Row broken;
    for (const Case& c : cases) {
        // A broken case counts twice, in the row of its kind and in the sum over both kinds; an
        // unchanged one counts in its own row alone.
        for (Row* r : {&rows[c.Kind], c.Kind == "unchanged" ? nullptr : &broken}) {
            if (!r) continue;
            ++r->Cases;
            r->CompilerRejects += c.Compiler.Rejects;
            r->ModelRejects += c.Model.Rejects;
            r->Same += c.Compiler.Rejects == c.Model.Rejects;
            // Lines can be compared just where both reject, so BothReject is the base of the line
            // ratio.
            if (c.Compiler.Rejects && c.Model.Rejects) {
                ++r->BothReject;
                r->SameLine += c.Compiler.FirstLine == c.Model.FirstLine;
            }
        }
        if (c.Compiler.Rejects != c.Model.Rejects)
            std::printf("verdict differs: %s, %s: compiler %s, model %s\n", qPrintable(c.Source), qPrintable(c.Change),
                        c.Compiler.Rejects ? "rejects" : "accepts", c.Model.Rejects ? "rejects" : "accepts");
        else if (c.Compiler.Rejects && c.Compiler.FirstLine != c.Model.FirstLine)
            std::printf("first line differs: %s, %s: compiler line %d, model line %d\n", qPrintable(c.Source),
                        qPrintable(c.Change), c.Compiler.FirstLine, c.Model.FirstLine);
    }
    std::printf("%-10s %6s %17s %14s %13s %10s\n", "cases", "count", "compiler rejects", "model rejects",
                "same verdict", "same line");
    for (const char* kind : {"unchanged", "token", "line"}) {
        const Row& r = rows[kind];
        std::printf("%-10s %6d %17d %14d %13d %5d of %d\n", kind, r.Cases, r.CompilerRejects, r.ModelRejects, r.Same,
                    r.SameLine, r.BothReject);
    }
    // With nothing to divide by, the ratio is 0 and the checks below fail instead of passing on no
    // evidence.
    const double reject = broken.Cases ? double(broken.Same) / broken.Cases : 0;
    const double line = broken.BothReject ? double(broken.SameLine) / broken.BothReject : 0;
    std::printf("lang.agree.reject %.3f ratio\nlang.agree.line %.3f ratio\n", reject, line);
    // Fifty samples with all ten broken copies make exactly 500; imported samples add none.
    EXPECT_GE(broken.Cases, 500);
    EXPECT_GE(reject, 0.95);
    EXPECT_GE(line, 0.85);
}

}  // namespace
