// Doc comments: a comment block ending on the line above a function, method,
// class, enum or constant documents it; a comment after code on its line
// documents the variable, constant or this-field assigned there. The text is
// cleaned and split into a summary and tag lines (@param, @return, @note,
// @example, @see) in the nodes' Description and DocTags.
#pragma once

#include "language/SymbolTree.h"

#include <string>

// lexed: what the parser's lexer kept of the same text; without it, or when
// it is not complete, the text is read again for its comments.
void AttachDocComments(const std::string& source, TSymbolNode* tree, std::int32_t fileId, const std::string& fileName,
                       const TLexedExtras* lexed = nullptr);

// The steps of that, for the tools that show comments.
std::string CleanDocComment(const std::string& text);
void ParseDocTags(const std::string& cleaned, std::string& summary, std::string& tags);
