// Reads the texts a program's windows show through the desktop's accessibility bus, as a screen
// reader does, for the end-to-end tests. The session bus is the one DBUS_SESSION_BUS_ADDRESS names;
// the accessibility bus is the one its "org.a11y.Bus" service hands out.
//
//   accessible_texts enable   switches the desktop's accessibility on (what a desktop does when a
//                             screen reader is wanted); programs started afterwards take part.
//   accessible_texts tree     prints "role<TAB>name" for every named object of every program that
//                             shows on the screen.
//   accessible_texts focus    asks for the focus events, prints "ready", then for every object
//                             that gets the focus the names of its parent's children, one line with
//                             the names separated by tabs (a menu's entries when one of them is
//                             chosen); runs until it is ended.
// Exit status 1 with one line on stderr when a bus or a call fails.
#include <dbus/dbus.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRoot = "/org/a11y/atspi/accessible/root";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr int kTimeoutMs = 10000;

struct TObjectRef {
  std::string Bus, Path;
};

[[noreturn]] void Fail(const std::string& what, const DBusError* error = nullptr) {
  std::fprintf(stderr, "accessible_texts: %s%s%s\n", what.c_str(), error && error->message ? ": " : "",
               error && error->message ? error->message : "");
  std::exit(1);
}

// The reply of a method call without arguments or with one string; nullptr when the call failed
// (an object gone meanwhile).
DBusMessage* Call(DBusConnection* bus, const std::string& dest, const std::string& path, const char* interface,
                  const char* method, const std::vector<const char*>& strings = {}) {
  DBusMessage* message = dbus_message_new_method_call(dest.c_str(), path.c_str(), interface, method);
  if (!message) Fail("out of memory");
  for (const char* text : strings) dbus_message_append_args(message, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, message, kTimeoutMs, &error);
  dbus_message_unref(message);
  dbus_error_free(&error);
  return reply;
}

// The first argument of Reply as a string (through a variant), or "".
std::string StringOf(DBusMessage* reply) {
  std::string text;
  if (!reply) return text;
  DBusMessageIter iter;
  if (dbus_message_iter_init(reply, &iter)) {
    DBusMessageIter inner;
    if (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
      dbus_message_iter_recurse(&iter, &inner);
      iter = inner;
    }
    if (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRING) {
      const char* value = nullptr;
      dbus_message_iter_get_basic(&iter, &value);
      text = value ? value : "";
    }
  }
  dbus_message_unref(reply);
  return text;
}

// Reads a (so) structure at Iter.
TObjectRef ReadRef(DBusMessageIter* iter) {
  TObjectRef ref;
  DBusMessageIter fields;
  dbus_message_iter_recurse(iter, &fields);
  const char* value = nullptr;
  dbus_message_iter_get_basic(&fields, &value);
  ref.Bus = value ? value : "";
  dbus_message_iter_next(&fields);
  dbus_message_iter_get_basic(&fields, &value);
  ref.Path = value ? value : "";
  return ref;
}

std::vector<TObjectRef> Children(DBusConnection* bus, const TObjectRef& object) {
  std::vector<TObjectRef> children;
  DBusMessage* reply = Call(bus, object.Bus, object.Path, kAccessible, "GetChildren");
  if (!reply) return children;
  DBusMessageIter iter, items;
  if (dbus_message_iter_init(reply, &iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_ARRAY) {
    dbus_message_iter_recurse(&iter, &items);
    while (dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRUCT) {
      children.push_back(ReadRef(&items));
      dbus_message_iter_next(&items);
    }
  }
  dbus_message_unref(reply);
  return children;
}

std::string Property(DBusConnection* bus, const TObjectRef& object, const char* name) {
  return StringOf(Call(bus, object.Bus, object.Path, "org.freedesktop.DBus.Properties", "Get", {kAccessible, name}));
}

// The parent as the "Parent" property gives it ((so) in a variant).
TObjectRef Parent(DBusConnection* bus, const TObjectRef& object) {
  TObjectRef parent;
  DBusMessage* reply =
      Call(bus, object.Bus, object.Path, "org.freedesktop.DBus.Properties", "Get", {kAccessible, "Parent"});
  if (!reply) return parent;
  DBusMessageIter iter, inner;
  if (dbus_message_iter_init(reply, &iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
    dbus_message_iter_recurse(&iter, &inner);
    if (dbus_message_iter_get_arg_type(&inner) == DBUS_TYPE_STRUCT) parent = ReadRef(&inner);
  }
  dbus_message_unref(reply);
  return parent;
}

// Whether the object is on the screen now (its state set's "showing" bit), as a screen reader
// asks before it reads an object: hidden pages and controls are left out.
bool Showing(DBusConnection* bus, const TObjectRef& object) {
  constexpr int kStateShowing = 25;
  DBusMessage* reply = Call(bus, object.Bus, object.Path, kAccessible, "GetState");
  if (!reply) return false;
  std::vector<dbus_uint32_t> words;
  DBusMessageIter iter, items;
  if (dbus_message_iter_init(reply, &iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_ARRAY) {
    dbus_message_iter_recurse(&iter, &items);
    while (dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_UINT32) {
      dbus_uint32_t word = 0;
      dbus_message_iter_get_basic(&items, &word);
      words.push_back(word);
      dbus_message_iter_next(&items);
    }
  }
  dbus_message_unref(reply);
  return !words.empty() && (words[0] >> kStateShowing & 1) != 0;
}

void PrintTree(DBusConnection* bus, const TObjectRef& object, int depth) {
  if (depth > 40) return;
  const std::string name = Property(bus, object, "Name");
  if (!name.empty() && Showing(bus, object)) {
    const std::string role = StringOf(Call(bus, object.Bus, object.Path, kAccessible, "GetRoleName"));
    std::printf("%s\t%s\n", role.c_str(), name.c_str());
  }
  for (const TObjectRef& child : Children(bus, object)) PrintTree(bus, child, depth + 1);
}

DBusConnection* SessionBus() {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
  if (!bus) Fail("no session bus", &error);
  return bus;
}

DBusConnection* AccessibilityBus() {
  DBusConnection* session = SessionBus();
  const std::string address = StringOf(Call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
  dbus_connection_close(session);
  dbus_connection_unref(session);
  if (address.empty()) Fail("the session bus hands out no accessibility bus");
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
  if (!bus || !dbus_bus_register(bus, &error)) Fail("the accessibility bus " + address + " cannot be reached", &error);
  return bus;
}

void Enable() {
  DBusConnection* session = SessionBus();
  DBusMessage* message = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                      "org.freedesktop.DBus.Properties", "Set");
  const char* interface = "org.a11y.Status";
  const char* property = "IsEnabled";
  dbus_message_append_args(message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
  DBusMessageIter iter, variant;
  dbus_message_iter_init_append(message, &iter);
  dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant);
  const dbus_bool_t on = TRUE;
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &on);
  dbus_message_iter_close_container(&iter, &variant);
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(session, message, kTimeoutMs, &error);
  dbus_message_unref(message);
  if (!reply) Fail("accessibility cannot be switched on", &error);
  dbus_message_unref(reply);
  dbus_connection_close(session);
  dbus_connection_unref(session);
}

[[noreturn]] void WatchFocus(DBusConnection* bus) {
  DBusError error;
  dbus_error_init(&error);
  dbus_bus_add_match(bus, "type='signal',interface='org.a11y.atspi.Event.Object',member='StateChanged'", &error);
  if (dbus_error_is_set(&error)) Fail("no match rule", &error);
  // The registry tells the programs that someone listens; they send focus events from then on.
  DBusMessage* message = dbus_message_new_method_call(kRegistry, "/org/a11y/atspi/registry", kRegistry, "RegisterEvent");
  const char* event = "object:state-changed:focused";
  const char* appBus = "";
  DBusMessageIter iter, properties;
  dbus_message_iter_init_append(message, &iter);
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &event);
  dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &properties);
  dbus_message_iter_close_container(&iter, &properties);
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &appBus);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, message, kTimeoutMs, &error);
  dbus_message_unref(message);
  if (!reply) Fail("the registry takes no listener", &error);
  dbus_message_unref(reply);
  std::printf("ready\n");
  std::fflush(stdout);
  while (dbus_connection_read_write(bus, -1)) {
    while (DBusMessage* signal = dbus_connection_pop_message(bus)) {
      if (dbus_message_is_signal(signal, "org.a11y.atspi.Event.Object", "StateChanged")) {
        const char* kind = nullptr;
        dbus_int32_t gained = 0;
        DBusMessageIter args;
        if (dbus_message_iter_init(signal, &args) && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_STRING) {
          dbus_message_iter_get_basic(&args, &kind);
          dbus_message_iter_next(&args);
          if (dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_INT32) dbus_message_iter_get_basic(&args, &gained);
        }
        if (kind && std::strcmp(kind, "focused") == 0 && gained == 1) {
          const TObjectRef focused{dbus_message_get_sender(signal), dbus_message_get_path(signal)};
          const TObjectRef parent = Parent(bus, focused);
          std::string line;
          if (!parent.Path.empty())
            for (const TObjectRef& sibling : Children(bus, parent.Bus.empty() ? TObjectRef{focused.Bus, parent.Path} : parent))
              line += (line.empty() ? "" : "\t") + Property(bus, sibling, "Name");
          std::printf("%s\n", line.c_str());
          std::fflush(stdout);
        }
      }
      dbus_message_unref(signal);
    }
  }
  Fail("the accessibility bus went away");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 2 ? argv[1] : "";
  if (mode == "enable") {
    Enable();
    dbus_shutdown();
    return 0;
  }
  if (mode == "tree") {
    DBusConnection* bus = AccessibilityBus();
    for (const TObjectRef& program : Children(bus, {kRegistry, kRoot})) PrintTree(bus, program, 0);
    std::fflush(stdout);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    dbus_shutdown();
    return 0;
  }
  if (mode == "focus") WatchFocus(AccessibilityBus());
  std::fprintf(stderr, "usage: accessible_texts enable|tree|focus\n");
  return 2;
}
