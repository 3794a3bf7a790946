// The TODO list: marker comments (TODO, FIXME, ...) of the project's sources,
// found with the IDE's lexer, most urgent first.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

enum TTodoTag : std::int32_t { ttTodo, ttFixme, ttHack, ttNote, ttWarning, ttBug, ttOptimize, ttRefactor, ttTemp };
inline constexpr int kTodoTagCount = 9;

struct TTodoRecord {
    TTodoTag Tag = ttTodo;
    std::string Message;
    std::string FileName;
    std::int32_t Line = 0;
    std::int32_t Column = 0;
    std::int32_t NodeId = -1;
};

// One code file of the project.
struct TTodoSource {
    std::int32_t NodeId;
    std::string Path;
};

class TTodoManager {
public:
    // Scans the files in the order given; a file that cannot be read is skipped.
    void Refresh(const std::vector<TTodoSource>& files);
    // Scans one text (a file's contents).
    void ScanText(const std::string& text, const std::string& fileName, std::int32_t nodeId);
    void Sort();

    std::vector<TTodoRecord> FilterByTags(const std::set<TTodoTag>& tags) const;
    static std::string TagName(std::int32_t tag);
    static int TagPriority(std::int32_t tag);
    // The kind's picture in the Tasks Manager's image list; 9 is the file's,
    // 10 the refresh button's.
    static int TagImageIndex(std::int32_t tag);
    // The marker of a comment's text: false when it holds none.
    static bool ParseComment(const std::string& text, TTodoTag& tag, std::string& message);

    const std::vector<TTodoRecord>& Records() const { return Records_; }
    int Count(TTodoTag tag) const { return Counts_[tag]; }
    int Total() const { return static_cast<int>(Records_.size()); }
    // "TODO: 2  |  FIXME: 1  |  Total: 3"
    std::string StatusLine() const;

private:
    void Recount();
    std::vector<TTodoRecord> Records_;
    std::array<int, kTodoTagCount> Counts_{};
};

TTodoManager& TodoManager();
