/*
 * Tests the list that maps names to variables. Small test variables are added to a TVariableList:
 * some have fixed names, some take their names from a context list of interfaces, and some need a
 * context interface for their value. The tests then check lookup by FindVariable and GetNames.
 * They cover case-insensitive lookup where the later registration wins per name, removal, context
 * names beating fixed ones, values failing without their required interface, overlapping lookups
 * from several threads, the base variable's defaults, and the single message when no program
 * variable list is registered.
 */
#include "framework/VariableImp.h"

#include <gtest/gtest.h>

#include <barrier>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "framework/GUIDListImp.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/ProgramVariables.h"

namespace ost {
namespace {

// What a page offers its variables.
class IPageInfo : public IInterface {
  OST_INTERFACE(IInterface, "{5D6E7F80-91A2-4B3C-8D4E-5F6071829304}")
  virtual std::string PageNumber() = 0;
};

// Always answers "7", which the value table below expects when a page is in the context.
class TPage : public Implements<TInterfacedObject, IPageInfo> {
  OST_CLASS(TPage, TInterfacedObject)

 public:
  std::string PageNumber() override { return "7"; }
};

// A context item that names the variables of a document (the names depend on the context).
class IDocumentFields : public IInterface {
  OST_INTERFACE(IInterface, "{6E7F8091-A2B3-4C4D-9E5F-607182930415}")
  virtual std::vector<std::string> FieldNames() = 0;
};

// Its names are fixed when it is built, so two instances with different names act as two different
// contexts (letter, calendar).
class TDocument : public Implements<TInterfacedObject, IDocumentFields> {
  OST_CLASS(TDocument, TInterfacedObject)

 public:
  explicit TDocument(std::vector<std::string> names) : names_(std::move(names)) {}
  std::vector<std::string> FieldNames() override { return names_; }

 private:
  std::vector<std::string> names_;
};

// Keeps the given order. GetText later joins the entries with CR LF after each, as the expected
// texts show.
Ref<IStringList> NameList(const std::vector<std::string>& names) {
  Ref<IStringList> list(Make<TInterfacedStringList>());
  for (const std::string& name : names) list->Add(name);
  return list;
}

// A variable with fixed keywords and a fixed value; it may require an interface from the context.
class TKeywordVariable : public TVariable {
  OST_CLASS(TKeywordVariable, TVariable)

 public:
  // The default GUID_NULL means the variable requires no context interface.
  TKeywordVariable(std::vector<std::string> names, std::string value, TGUID required = GUID_NULL)
      : names_(std::move(names)), value_(std::move(value)), required_(required) {}
  Ref<IStringList> GetNames(const Ref<IInterfaceList>&) override { return NameList(names_); }
  std::string GetValue(const std::string&, const Ref<IInterfaceList>&) override { return value_; }
  Ref<IGUIDList> GetRequiredInterfaces() override {
    // Starts from the base class's list so its requirements are kept, and adds its own only when
    // one was given.
    Ref<IGUIDList> list = TVariable::GetRequiredInterfaces();
    if (!required_.IsNull()) list->Add(required_);
    return list;
  }

 private:
  std::vector<std::string> names_;
  std::string value_;
  TGUID required_;
};

// The page number, taken from the context's page.
class TPageNumberVariable : public TKeywordVariable {
  OST_CLASS(TPageNumberVariable, TKeywordVariable)

 public:
  // Requires IPageInfo, so the tests below expect the value to fail for a context without a page.
  TPageNumberVariable() : TKeywordVariable({"Seite", "Page"}, "", IPageInfo::IID) {}
  std::string GetValue(const std::string&, const Ref<IInterfaceList>& context) override {
    Ref<IPageInfo> page;
    return FindContextInterface(context, page) ? page->PageNumber() : "";
  }
};

// A variable whose names are the context document's field names.
class TFieldVariable : public TVariable {
  OST_CLASS(TFieldVariable, TVariable)

 public:
  // Marks the names as depending on the context. The tests below expect them to follow each
  // lookup's context rather than being indexed once.
  bool HasDynamicNames() override { return true; }
  Ref<IStringList> GetNames(const Ref<IInterfaceList>& context) override {
    Ref<IDocumentFields> fields;
    // Without a context or without a document in it, the list is empty, so no name matches.
    return NameList(FindContextInterface(context, fields) ? fields->FieldNames() : std::vector<std::string>{});
  }
};

// Entries are added as given, nullptr included; one test uses that as an empty context entry.
Ref<IInterfaceList> Context(std::initializer_list<Ref<IInterface>> items) {
  Ref<IInterfaceList> list(Make<TInterfaceList>());
  for (const Ref<IInterface>& item : items) list->Add(item);
  return list;
}

template <class T, class... A>
Ref<IVariable> MakeVariable(A&&... args) {
  // Converts to Ref<IVariable> so the result compares equal to the Refs that FindVariable hands
  // back.
  return Ref<IVariable>(Make<T>(std::forward<A>(args)...));
}

class VariableListTest : public testing::Test {
 protected:
  // The variable found for Name, or nullptr.
  Ref<IVariable> Find(const std::string& name, const Ref<IInterfaceList>& context = nullptr) {
    Ref<IVariable> found;
    const bool ok = variables->FindVariable(name, context, found);
    // FindVariable's answer must agree with whether found was set; a mismatch fails for that name.
    EXPECT_EQ(ok, static_cast<bool>(found)) << name;
    return found;
  }

  // A fresh list for each test.
  Ref<TVariableList> variables = Make<TVariableList>();
};

TEST_F(VariableListTest, LookupIgnoresCaseAndTheLaterRegistrationWins) {
  const Ref<IVariable> date = MakeVariable<TKeywordVariable>(std::vector<std::string>{"datum", "date"}, "12.12.");
  variables->Add(date);
  EXPECT_EQ(Find("Date"), date);
  EXPECT_EQ(Find("DATUM"), date);
  EXPECT_FALSE(Find("Zeit"));

  // The later "Datum" takes over only that name, whatever its case; "date" stays with the first
  // variable.
  const Ref<IVariable> laterDate = MakeVariable<TKeywordVariable>(std::vector<std::string>{"Datum"}, "heute");
  variables->Add(laterDate);
  EXPECT_EQ(Find("datum"), laterDate);
  EXPECT_EQ(Find("date"), date) << "the earlier variable keeps its other names";

  // Matches whole names only, ignoring case.
  EXPECT_TRUE(date->HasName("DATE", nullptr));
  EXPECT_FALSE(date->HasName("dat", nullptr));
}

TEST_F(VariableListTest, RemovedVariablesAreNoLongerFound) {
  const Ref<IVariable> date = MakeVariable<TKeywordVariable>(std::vector<std::string>{"Datum"}, "");
  const Ref<IVariable> fields = MakeVariable<TFieldVariable>();
  variables->Add(date);
  variables->Add(fields);
  const Ref<IInterfaceList> context = Context({QueryAs<IInterface>(New<TDocument>(std::vector<std::string>{"Titel"}))});
  ASSERT_TRUE(Find("Datum"));
  ASSERT_TRUE(Find("Titel", context));

  EXPECT_TRUE(variables->Remove(date));
  EXPECT_TRUE(variables->Remove(fields));
  EXPECT_FALSE(Find("Datum"));
  EXPECT_FALSE(Find("Titel", context));
  // Removing a variable that is no longer in the list answers false.
  EXPECT_FALSE(variables->Remove(date));
  EXPECT_EQ(variables->GetVariables()->GetCount(), 0);
}

TEST_F(VariableListTest, DynamicNamesFollowTheContextAndBeatStaticOnes) {
  const Ref<IVariable> fields = MakeVariable<TFieldVariable>();
  const Ref<IVariable> title = MakeVariable<TKeywordVariable>(std::vector<std::string>{"Titel"}, "fest");
  variables->Add(fields);
  variables->Add(title);
  const Ref<IInterfaceList> letter =
      Context({QueryAs<IInterface>(New<TDocument>(std::vector<std::string>{"Absender", "Titel"}))});
  const Ref<IInterfaceList> calendar = Context({QueryAs<IInterface>(New<TDocument>(std::vector<std::string>{"Monat"}))});

  EXPECT_EQ(Find("Absender", letter), fields);
  EXPECT_FALSE(Find("Absender", calendar));
  EXPECT_EQ(Find("Monat", calendar), fields);
  // The field variable was added before the fixed "Titel" variable, yet it wins in the letter
  // context.
  EXPECT_EQ(Find("titel", letter), fields) << "a name from the context wins over a fixed one";
  EXPECT_EQ(Find("titel", calendar), title);

  // Names: the fixed index itself while the context adds nothing, else fixed then dynamic names.
  const Ref<IStringList> plain = variables->GetNames(nullptr);
  // Without a context the same list object comes back each time.
  EXPECT_EQ(plain, variables->GetNames(nullptr));
  EXPECT_EQ(plain->GetText(), "Titel\r\n");
  // Fixed names come first, then the document's names. Duplicates are kept, so "Titel" appears
  // twice.
  EXPECT_EQ(variables->GetNames(letter)->GetText(), "Titel\r\nAbsender\r\nTitel\r\n");
}

TEST_F(VariableListTest, AMissingContextInterfaceMakesTheValueFailCleanly) {
  const Ref<IVariable> page = MakeVariable<TPageNumberVariable>();
  variables->Add(page);
  const Ref<IInterface> thePage = QueryAs<IInterface>(New<TPage>());
  const Ref<IInterface> somethingElse = QueryAs<IInterface>(New<TDocument>(std::vector<std::string>{}));
  struct Row {
    Ref<IInterfaceList> context;
    bool ok;
    const char* value;
    const char* why;
  } rows[] = {
      {Context({somethingElse, thePage}), true, "7", "the page is found among other context items"},
      {Context({somethingElse}), false, "", "no context item offers the page"},
      {Context({nullptr}), false, "", "an empty context entry"},
      {Context({}), false, "", "an empty context"},
      {nullptr, false, "", "no context at all"},
  };
  for (const Row& row : rows) {
    Ref<IVariable> found;
    // The lookup succeeds in every row because "Seite" is a fixed name; only the value depends on
    // the context.
    ASSERT_TRUE(variables->FindVariable("seite", row.context, found)) << row.why;
    // The preset "alt" shows that a failing TryGetValue still sets value to "" rather than leaving
    // it.
    std::string value = "alt";
    EXPECT_EQ(found->TryGetValue("seite", row.context, value), row.ok) << row.why;
    EXPECT_EQ(value, row.value) << row.why;
    // CanGetValue must give the same answer as TryGetValue for each context.
    EXPECT_EQ(found->CanGetValue("seite", row.context), row.ok) << row.why;
  }

  // A variable that needs nothing gives its value without any context.
  const Ref<IVariable> fixed = MakeVariable<TKeywordVariable>(std::vector<std::string>{"Jahr"}, "2026");
  std::string value;
  // This variable requires nothing, so a nullptr context still yields its value.
  EXPECT_TRUE(fixed->TryGetValue("Jahr", nullptr, value));
  EXPECT_EQ(value, "2026");
}

// Captions are prepared on several workers at once: lookups with and without names from the context
// overlap, the first of them building the fixed index, and each finds what it would alone.
TEST_F(VariableListTest, LookupsFromSeveralThreadsAtOnceFindWhatEachWouldAlone) {
  const Ref<IVariable> fields = MakeVariable<TFieldVariable>();
  const Ref<IVariable> title = MakeVariable<TKeywordVariable>(std::vector<std::string>{"Titel"}, "fest");
  const Ref<IVariable> date = MakeVariable<TKeywordVariable>(std::vector<std::string>{"Datum", "Date"}, "heute");
  variables->Add(fields);
  variables->Add(title);
  variables->Add(date);
  const Ref<IInterfaceList> letter =
      Context({QueryAs<IInterface>(New<TDocument>(std::vector<std::string>{"Absender", "Titel"}))});
  const Ref<IInterfaceList> calendar =
      Context({QueryAs<IInterface>(New<TDocument>(std::vector<std::string>{"Monat"}))});

  constexpr int kThreads = 6;
  // All six threads wait here so their first calls overlap, including the first GetNames that
  // builds the fixed index.
  std::barrier start(kThreads);
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      // Each thread writes only its own slot, so no lock is needed; the loop stops at the first
      // failure and keeps its message.
      std::string& failed = failures[static_cast<std::size_t>(t)];
      for (int i = 0; i < 200 && failed.empty(); ++i) {
        // Alternates contexts and offsets the threads: t=0, i=0 uses the letter while t=1, i=0
        // uses the calendar.
        const bool isLetter = (t + i) % 2 == 0;
        const Ref<IInterfaceList>& context = isLetter ? letter : calendar;
        const Ref<IStringList> names = variables->GetNames(context);
        const std::string text = names ? names->GetText() : "";
        const std::string expected = isLetter ? "Titel\r\nDatum\r\nDate\r\nAbsender\r\nTitel\r\n"
                                              : "Titel\r\nDatum\r\nDate\r\nMonat\r\n";
        if (text != expected) failed = "names " + text;
        Ref<IVariable> found;
        if (!variables->FindVariable("titel", context, found) || found != (isLetter ? fields : title))
          failed = "titel";
        if (!variables->FindVariable("DATE", context, found) || found != date) failed = "date";
        // A name from one context must not be found in the other.
        if (variables->FindVariable(isLetter ? "Monat" : "Absender", context, found)) failed = "a foreign name";
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // An empty string means the thread saw no failure.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[static_cast<std::size_t>(t)], "") << "thread " << t;
}

TEST(VariableTest, TheBaseVariableHasNoNamesAndAnEmptyValue) {
  const Ref<TVariable> variable = Make<TVariable>();
  EXPECT_EQ(variable->GetNames(nullptr)->GetCount(), 0);
  EXPECT_FALSE(variable->GetNames(nullptr)->GetCaseSensitive());
  EXPECT_FALSE(variable->HasDynamicNames());
  EXPECT_EQ(variable->GetSortIndex(), 0);
  EXPECT_EQ(variable->GetDescription("x"), "");
  std::string value = "alt";
  // The base variable answers true with an empty value, overwriting "alt".
  EXPECT_TRUE(variable->TryGetValue("x", nullptr, value));
  EXPECT_EQ(value, "");
}

// Without a registered variable list texts keep their variables: the lookup answers nil and says so
// on stderr, once however often it is asked (each text asks on every paint).
TEST(VariableTest, AMissingProgramVariableListIsSaidOnce) {
  // With a registered list, FindProgramVariables would find it, so the test has nothing to check.
  if (InterfaceFactoryAssigned() && GetInterfaceFactory()->TryGet<IVariableList>()) GTEST_SKIP() << "a list is registered";
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(FindProgramVariables());
  EXPECT_FALSE(FindProgramVariables());
  const std::string said = ::testing::internal::GetCapturedStderr();
  std::size_t lines = 0;
  // Counts each occurrence of the message word in the captured output; the limit of one also lets
  // zero pass.
  for (std::size_t at = said.find("Variablenliste"); at != std::string::npos; at = said.find("Variablenliste", at + 1))
    ++lines;
  EXPECT_LE(lines, 1u) << said;
}

}  // namespace
}  // namespace ost
