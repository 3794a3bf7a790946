// A process and all its descendants, from /proc.
#pragma once

#include <QSet>
#include <cstdint>

QSet<std::int64_t> McpProcessTree(std::int64_t pid);
