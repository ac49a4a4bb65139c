// The text of the state file `state.json`: the writer that produces it
// byte for byte (fixed member order, two-space indent, no final newline)
// and the two-step reader (text to generic JSON document, document to
// `StoreData`). Errors are one line of text; `Store` wraps them as Json
// errors. Pure functions, thread-safe.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "morv_store/store_data.hpp"

namespace morv_store {

// The complete document. Fails with "path contains invalid UTF-8
// characters" when a project's main path, a workspace path or a remembered
// worktree path is not valid UTF-8. Other text that is not valid UTF-8 is
// written with U+FFFD in place of the invalid bytes.
[[nodiscard]] std::expected<std::string, std::string> write_state_text(const StoreData& data);

// Step one: the whole text as one JSON value; only white space may follow
// it, and a byte-order mark before it is refused. Repeated member names
// keep the last value.
[[nodiscard]] std::expected<nlohmann::json, std::string> parse_state_document(
    std::string_view text);

// The schema version a document claims: its root's "schema_version" when
// that is a non-negative integer, else 0.
std::uint64_t claimed_schema_version(const nlohmann::json& document);

// Step two: the document as `StoreData`. Unknown members are skipped;
// absent ones take their defaults or fail with "missing field `…`". The
// first failing conversion, in the document's member order, is reported.
[[nodiscard]] std::expected<StoreData, std::string> read_state_document(
    const nlohmann::json& document);

}  // namespace morv_store
