// The IDE's own diagnostics of the project's sources (lexer, parser, semantic
// checker): one store for the whole IDE, read by the Error List, the code
// editor's marks and the tools. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

enum TErrorType : std::int32_t { etNoError, etSyntaxError, etWarning, etInfo };
enum TDiagnosticStage : std::int32_t { dsLexer, dsParser, dsSemantic };

// Bit n for stage n.
using TStageSet = std::uint32_t;
inline constexpr TStageSet kAllStages = 7;
inline constexpr TStageSet StageBit(TDiagnosticStage s) { return TStageSet{1} << s; }

// Not a project file: its diagnostics are dropped.
inline constexpr std::int32_t kNoFileId = -1;

struct TErrorRecord {
    std::int32_t FileId = kNoFileId;
    TErrorType ErrorType = etNoError;
    TDiagnosticStage Stage = dsLexer;
    std::string FileName;
    std::int32_t Line = 0;
    std::int32_t EndLine = 0;
    std::int32_t Column = 0;
    std::int32_t EndColumn = 0;
    std::string Message;

    bool operator==(const TErrorRecord&) const = default;
};

class TErrorManager {
public:
    TErrorManager() = default;
    TErrorManager(const TErrorManager&) = delete;
    TErrorManager& operator=(const TErrorManager&) = delete;
    virtual ~TErrorManager() = default;

    // Identical records are stored once.
    void AddError(std::int32_t fileId, const std::string& fileName, TErrorType type, std::int32_t line,
                  std::int32_t column, std::int32_t endLine, std::int32_t endColumn, const std::string& message,
                  TDiagnosticStage stage);
    void ClearErrors();
    void ClearWarnings();
    // A file is matched by its id; by its name, ignoring ASCII case, only when
    // the id is -1 (so a.kvo and A.kvo, two files here, keep their own records).
    void RemoveErrors(std::int32_t fileId, const std::string& fileName, TStageSet stages);
    void RemoveWarnings(const std::string& fileName, TStageSet stages);
    // Errors in order, then each file's warnings; valid until the next call.
    std::vector<TErrorRecord>& GetAllDiagnostics();
    std::vector<TErrorRecord> GetFileDiagnostics(std::int32_t fileId, const std::string& fileName) const;
    bool HasSyntaxErrors(std::int32_t fileId) const;

    const std::vector<TErrorRecord>& Errors() const { return Errors_; }
    const std::map<std::string, std::vector<TErrorRecord>>& Warnings() const { return Warnings_; }

private:
    struct Key {
        std::size_t operator()(const TErrorRecord& r) const noexcept;
    };
    using RecordSet = std::unordered_set<TErrorRecord, Key>;
    struct WarningList {
        std::vector<TErrorRecord> Records;
        RecordSet Seen;
    };
    static bool IsFileRecord(const TErrorRecord& r, std::int32_t fileId, const std::string& fileName);

    std::vector<TErrorRecord> Errors_;
    RecordSet ErrorSet_;
    std::map<std::string, std::vector<TErrorRecord>> Warnings_;
    std::map<std::string, RecordSet> WarningSets_;
    std::vector<TErrorRecord> Merged_;
};

// The IDE's one error manager, which lexers and parsers report to.
TErrorManager& ErrorManager();
