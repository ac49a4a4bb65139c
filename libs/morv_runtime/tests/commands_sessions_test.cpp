// The preference and editor requests: proxies are stored exactly as given
// and announce nothing; the editor command is one program name, started
// without a shell and never waited for.
#include <gtest/gtest.h>

#include "runtime_fixture.hpp"

namespace morv_runtime::testing {
namespace {

namespace cmd = morv_core::command;

class PrefsAndEditor : public RuntimeFixture {
 protected:
  void set_editor(const std::string& command) {
    auto store = rt().store()->lock();
    store->data().prefs.editor_cmd = command;
    ASSERT_TRUE(store->save().has_value());
  }
};

TEST_F(PrefsAndEditor, ProxiesAreStoredUnchangedWithoutAnEvent) {
  must(cmd::SetProxy{" http://proxy:3128 ", "socks5://s:1080", "localhost,.internal"});
  auto prefs = rt().prefs();
  EXPECT_EQ(prefs.http_proxy, " http://proxy:3128 ");
  EXPECT_EQ(prefs.all_proxy, "socks5://s:1080");
  EXPECT_EQ(prefs.no_proxy, "localhost,.internal");

  must(cmd::SetProxy{"", "", ""});
  EXPECT_EQ(rt().prefs().http_proxy, "");
  EXPECT_TRUE(take_events().empty());
}

TEST_F(PrefsAndEditor, TheEditorGetsThePathAsItsOnlyArgument) {
  auto out = root() / "editor-args";
  auto editor = root() / "bin" / "my editor";
  write_executable(editor, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >'" +
                               out.string() + ".part'\nmv '" + out.string() + ".part' '" +
                               out.string() + "'\n");
  set_editor(editor.string());

  must(cmd::OpenInEditor{root() / "a file; $(touch pwned)"});

  ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
  EXPECT_EQ(read_file(out), "[" + (root() / "a file; $(touch pwned)").string() + "]");
  EXPECT_FALSE(fs::exists(root() / "pwned"));
  EXPECT_TRUE(take_events().empty());
}

TEST_F(PrefsAndEditor, AnEditorCommandWithArgumentsCannotBeStarted) {
  struct Case {
    std::string editor;
  } cases[] = {{"sh -c"}, {(root() / "missing-editor").string()}};
  for (const auto& c : cases) {
    set_editor(c.editor);
    auto result = handle(cmd::OpenInEditor{root()});
    ASSERT_FALSE(result.has_value()) << c.editor;
    EXPECT_EQ(result.error().message(), "spawn editor " + c.editor);
  }
}

}  // namespace
}  // namespace morv_runtime::testing
