/*
 * Scans a module's text once, front to back, without building a tree. Tokenizer cuts tokens on
 * demand, readStatement joins them into a keyword and its argument, and skipBlock passes over
 * nested statements. All share one tokenizer position, so a block that a statement opens has to be
 * read or skipped before the next statement is asked for. readYangHeader reads the module's own
 * block this way and skips those inside it.
 */
#include "YangHeader.h"

#include <cctype>

namespace qx::sim {
namespace {

// Bad is a quoted string without its closing quote; End is the end of the text.
enum class TokenKind { Word, Quoted, Open, Close, Semicolon, End, Bad };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
};

// YANG's lexical rules (RFC 7950 section 6.1) as far as statement structure
// needs them: comments, quoted and unquoted strings, braces, semicolons.
class Tokenizer {
  public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    Token next()
    {
        skipSpaceAndComments();
        if (at_ >= text_.size()) {
            return {TokenKind::End, {}};
        }
        char c = text_[at_];
        if (c == '{' || c == '}' || c == ';') {
            ++at_;
            return {c == '{' ? TokenKind::Open : (c == '}' ? TokenKind::Close : TokenKind::Semicolon), {}};
        }
        if (c == '"' || c == '\'') {
            return quoted(c);
        }
        // A word has at least one character, because blanks, comments, quotes and punctuation were
        // dealt with above; each call therefore advances.
        size_t start = at_;
        while (at_ < text_.size() && !isspace(static_cast<unsigned char>(text_[at_])) && text_[at_] != '{' &&
               text_[at_] != '}' && text_[at_] != ';' && !startsComment()) {
            ++at_;
        }
        return {TokenKind::Word, std::string(text_.substr(start, at_ - start))};
    }

  private:
    // Near the end compare takes what is left, so a single last slash starts no comment. It throws
    // if at_ is beyond the size of the text.
    bool startsComment() const
    {
        return text_.compare(at_, 2, "//") == 0 || text_.compare(at_, 2, "/*") == 0;
    }

    void skipSpaceAndComments()
    {
        for (;;) {
            while (at_ < text_.size() && isspace(static_cast<unsigned char>(text_[at_]))) {
                ++at_;
            }
            if (text_.compare(at_, 2, "//") == 0) {
                size_t end = text_.find('\n', at_);
                at_ = end == std::string_view::npos ? text_.size() : end;
            } else if (text_.compare(at_, 2, "/*") == 0) {
                size_t end = text_.find("*/", at_ + 2);
                at_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    // Escapes matter only for finding the closing quote: the statements read
    // here (names, namespace, dates) hold none.
    Token quoted(char quote)
    {
        size_t start = ++at_;
        while (at_ < text_.size() && text_[at_] != quote) {
            // A backslash as the very last character moves at_ one past the size. The result is
            // then Bad, after which callers must not ask for another token.
            at_ += quote == '"' && text_[at_] == '\\' ? 2 : 1;
        }
        if (at_ >= text_.size()) {
            return {TokenKind::Bad, {}};
        }
        // The length uses at_ while it is on the closing quote; the increment then steps over it.
        return {TokenKind::Quoted, std::string(text_.substr(start, at_++ - start))};
    }

    std::string_view text_;
    size_t at_ = 0;
};

struct Statement {
    std::string keyword;
    std::string argument; // quoted parts joined as "+" concatenates them
    bool hasBlock = false;
};

// One statement's keyword and argument, up to its ';' or '{'; false at the
// end of a block (Close) or of the text.
bool readStatement(Tokenizer &tokens, Statement &statement, Token &stop)
{
    statement = {};
    Token token = tokens.next();
    if (token.kind != TokenKind::Word) {
        stop = token;
        return false;
    }
    statement.keyword = token.text;
    for (;;) {
        token = tokens.next();
        switch (token.kind) {
        case TokenKind::Word:
            // Only an unquoted plus is dropped: "urn:" + "x" gives urn:x, while a quoted "+" stays
            // in the argument.
            if (token.text != "+") {
                statement.argument += token.text;
            }
            break;
        case TokenKind::Quoted: statement.argument += token.text; break;
        // Returns with the block's content still unread.
        case TokenKind::Open: statement.hasBlock = true; return true;
        case TokenKind::Semicolon: return true;
        case TokenKind::End:
        case TokenKind::Close:
        case TokenKind::Bad: stop = token; return false;
        }
    }
}

// Skips the rest of a block whose '{' was read; false when the text ends first.
bool skipBlock(Tokenizer &tokens)
{
    // The block's own brace counts as depth 1. For "a { b; } }" the depth goes 1, 2, 1, 0, and the
    // last brace is consumed. Braces in quotes or comments never arrive as tokens.
    for (int depth = 1; depth > 0;) {
        Token token = tokens.next();
        if (token.kind == TokenKind::Bad || token.kind == TokenKind::End) {
            return false;
        }
        depth += token.kind == TokenKind::Open ? 1 : (token.kind == TokenKind::Close ? -1 : 0);
    }
    return true;
}

} // namespace

bool readYangHeader(std::string_view text, YangHeader &header, std::string &error)
{
    // After a failure the header may be partly filled.
    header = {};
    Tokenizer tokens(text);
    Statement module;
    Token stop;
    if (!readStatement(tokens, module, stop) || module.keyword != "module" || !module.hasBlock ||
        module.argument.empty()) {
        error = "not a YANG module";
        return false;
    }
    header.name = module.argument;
    Statement statement;
    while (readStatement(tokens, statement, stop)) {
        if (statement.keyword == "namespace") {
            header.ns = statement.argument;
        } else if (statement.keyword == "revision" && statement.argument > header.revision) {
            // Dates written year-month-day sort as text, so the latest wins in whatever order they
            // are listed: 2020-01-01 stays when 2019-05-05 follows.
            header.revision = statement.argument;
        } else if (statement.keyword == "import") {
            header.imports.push_back(statement.argument);
        }
        if (statement.hasBlock && !skipBlock(tokens)) {
            error = "module " + header.name + " ends inside a block";
            return false;
        }
    }
    // Nested blocks were consumed above, so a Close here is the module's own; only blanks and
    // comments may follow it. After Bad the first test decides, and no further token is read.
    if (stop.kind != TokenKind::Close || tokens.next().kind != TokenKind::End) {
        error = "module " + header.name + " is not one well-formed block";
        return false;
    }
    if (header.ns.empty()) {
        error = "module " + header.name + " has no namespace";
        return false;
    }
    return true;
}

} // namespace qx::sim
