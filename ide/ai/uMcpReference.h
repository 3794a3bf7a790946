// The reference tool: the language, the built-in functions, the VM modules
// and native types (from the same documentation trees as the code editor's
// completion) and the IDE's guide pages, so that the assistant writes code
// that compiles instead of guessing.
#pragma once

#include "ai/uMcpTools.h"

#include <QStringList>

class TSymbolNode;

McpJson McpReferenceTool(const McpJson& arguments);

// The page the tool answers for a name; isError is set only for a name that
// is neither a page, a module nor a native type.
QString ReferencePage(const QString& name, bool& isError);
QString ReferenceIndexText();

// The child whose name equals name ignoring case.
TSymbolNode* FindDocChild(const TSymbolNode* node, const QString& name);
// "A.b.c" descended part by part (each trimmed); none when a part is missing.
TSymbolNode* FindDocPath(const TSymbolNode* node, const QString& path);
void ListMembers(const TSymbolNode* node, const QString& prefix, QStringList& lines);
void ModuleAliasNote(const TSymbolNode* node, const QString& dottedName, QStringList& lines);

// The guide pages, held in the IDE (uMcpReferencePages.cpp).
extern const char* const kMcpLanguagePage;
extern const char* const kMcpScenesPage;
extern const char* const kMcpGamePage;
