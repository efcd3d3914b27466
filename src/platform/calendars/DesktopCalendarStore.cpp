// The desktop's own calendar store (evolution-data-server over the session bus): the store the
// desktop's calendar and mail programs and its online accounts fill, remote calendars included.
// Built as the module platform/CalendarStore.h loads; only this module links the store's client
// libraries.
#include "platform/CalendarStore.h"

#include <libebook/libebook.h>
#include <libecal/libecal.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <type_traits>

namespace ost {

namespace {

// How long a calendar or address book may take to come on line: not at all. A backend that is not
// connected (a remote calendar while the network is away, or a store that never reports the state)
// is opened off line with what it holds; waiting for it would hold every rendering for as long as
// the wait, on every calendar.
constexpr guint32 kConnectSeconds = static_cast<guint32>(-1);

std::string ErrorText(const std::string& what, GError* error) {
  std::string text = what;
  if (error && error->message) text += ": " + std::string(error->message);
  if (error) g_error_free(error);
  return text;
}

class TDesktopCalendarStore : public ICalendarStore {
 public:
  // The store's client delivers its notifications to the thread's default main context: a context
  // of the store's own, the default of the calling thread while an operation runs, so that none
  // reaches the main loop of the program's main thread (whose toolkit may run the process's default
  // context). The one connection (the registry) serves every operation of the object's life, on
  // whichever thread uses it at the time.
  TDesktopCalendarStore() : context_(g_main_context_new()) {}
  ~TDesktopCalendarStore() override {
    TContextScope scope(context_);
    scope.Last();
    for (const auto& [uid, client] : clients_) g_object_unref(client);
    clients_.clear();
    if (registry_) g_object_unref(registry_);
    // Notifications still queued are delivered here before the context goes.
    while (g_main_context_iteration(context_, FALSE)) {
    }
  }
  TDesktopCalendarStore(const TDesktopCalendarStore&) = delete;
  TDesktopCalendarStore& operator=(const TDesktopCalendarStore&) = delete;

  std::vector<TCalendarStoreFolder> Folders() override {
    const TContextScope scope(context_);
    Connect();
    std::vector<TCalendarStoreFolder> folders;
    for (const auto& [extension, contacts] :
         {std::pair{E_SOURCE_EXTENSION_CALENDAR, false}, std::pair{E_SOURCE_EXTENSION_ADDRESS_BOOK, true}}) {
      GList* sources = e_source_registry_list_enabled(registry_, extension);
      for (GList* s = sources; s; s = s->next) {
        auto* source = static_cast<ESource*>(s->data);
        TCalendarStoreFolder folder;
        folder.UID = e_source_get_uid(source) ? e_source_get_uid(source) : "";
        folder.Name = e_source_get_display_name(source) ? e_source_get_display_name(source) : "";
        folder.Contacts = contacts;
        if (auto* backend = static_cast<ESourceBackend*>(e_source_get_extension(source, extension)))
          if (const char* name = e_source_backend_get_backend_name(backend)) folder.Backend = name;
        if (!folder.UID.empty()) folders.push_back(std::move(folder));
      }
      g_list_free_full(sources, g_object_unref);
    }
    // The clients of folders that are gone (removed or switched off) go with them.
    std::erase_if(clients_, [&](const auto& kept) {
      const bool listed = std::any_of(folders.begin(), folders.end(),
                                      [&](const TCalendarStoreFolder& folder) { return folder.UID == kept.first; });
      if (!listed) g_object_unref(kept.second);
      return !listed;
    });
    return folders;
  }

  std::string ReadCalendar(const TCalendarStoreFolder& folder) override {
    const TContextScope scope(context_);
    return WithClient(folder, [&](EClient* client) { return ReadEvents(folder, client); });
  }

  std::vector<TCalendarBirthday> ReadBirthdays(const TCalendarStoreFolder& folder) override {
    const TContextScope scope(context_);
    return WithClient(folder, [&](EClient* client) { return ReadContacts(folder, client); });
  }

 private:
  std::string ReadEvents(const TCalendarStoreFolder& folder, EClient* client) {
    GError* error = nullptr;
    GSList* components = nullptr;
    const gboolean ok = e_cal_client_get_object_list_sync(E_CAL_CLIENT(client), "#t", &components, nullptr, &error);
    if (!ok) throw ECalendarStoreError(ErrorText(folder.Name + ": der Kalender kann nicht gelesen werden", error));
    // One calendar text with the time zones the events name, as the client knows them.
    std::string events;
    std::set<std::string> zones;
    for (GSList* c = components; c; c = c->next) {
      auto* component = static_cast<ICalComponent*>(c->data);
      gchar* text = i_cal_component_as_ical_string(component);
      if (text) events += text;
      g_free(text);
      for (ICalPropertyKind kind : {I_CAL_DTSTART_PROPERTY, I_CAL_DTEND_PROPERTY}) {
        ICalProperty* property = i_cal_component_get_first_property(component, kind);
        if (!property) continue;
        ICalParameter* tzid = i_cal_property_get_first_parameter(property, I_CAL_TZID_PARAMETER);
        if (tzid) {
          if (const char* id = i_cal_parameter_get_tzid(tzid)) zones.insert(id);
          g_object_unref(tzid);
        }
        g_object_unref(property);
      }
    }
    g_slist_free_full(components, g_object_unref);
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Norvik//Ostrevan//DE\r\n";
    for (const std::string& id : zones) {
      ICalTimezone* zone = nullptr;
      GError* zoneError = nullptr;
      if (e_cal_client_get_timezone_sync(E_CAL_CLIENT(client), id.c_str(), &zone, nullptr, &zoneError) && zone) {
        if (ICalComponent* definition = i_cal_timezone_get_component(zone)) {
          gchar* zoneText = i_cal_component_as_ical_string(definition);
          if (zoneText) text += zoneText;
          g_free(zoneText);
          g_object_unref(definition);
        }
      }
      if (zoneError) g_error_free(zoneError);
    }
    return text + events + "END:VCALENDAR\r\n";
  }

  std::vector<TCalendarBirthday> ReadContacts(const TCalendarStoreFolder& folder, EClient* client) {
    GError* error = nullptr;
    EBookQuery* query = e_book_query_field_exists(E_CONTACT_BIRTH_DATE);
    gchar* sexp = e_book_query_to_string(query);
    e_book_query_unref(query);
    GSList* contacts = nullptr;
    const gboolean ok = e_book_client_get_contacts_sync(E_BOOK_CLIENT(client), sexp, &contacts, nullptr, &error);
    g_free(sexp);
    if (!ok) throw ECalendarStoreError(ErrorText(folder.Name + ": das Adressbuch kann nicht gelesen werden", error));
    std::vector<TCalendarBirthday> birthdays;
    for (GSList* c = contacts; c; c = c->next) {
      auto* contact = static_cast<EContact*>(c->data);
      auto* date = static_cast<EContactDate*>(e_contact_get(contact, E_CONTACT_BIRTH_DATE));
      if (!date) continue;
      TCalendarBirthday birthday;
      birthday.Year = static_cast<int>(date->year);
      birthday.Month = static_cast<int>(date->month);
      birthday.Day = static_cast<int>(date->day);
      e_contact_date_free(date);
      const char* name = static_cast<const char*>(e_contact_get_const(contact, E_CONTACT_FULL_NAME));
      birthday.Name = name ? name : "";
      birthdays.push_back(std::move(birthday));
    }
    g_slist_free_full(contacts, g_object_unref);
    return birthdays;
  }

  // Read runs with the folder's client: the one kept from an earlier read, else a new one, which is
  // kept. A kept client whose read fails (its backend ended, the store restarted) is dropped and the
  // read runs once more with a new one; a failure with a new client is the answer.
  template <class TRead>
  std::invoke_result_t<TRead&, EClient*> WithClient(const TCalendarStoreFolder& folder, TRead read) {
    for (;;) {
      const bool kept = clients_.count(folder.UID) != 0;
      EClient* client = Client(folder);
      try {
        return read(client);
      } catch (const ECalendarStoreError&) {
        Forget(folder.UID);
        if (!kept) throw;
      }
    }
  }

  // The folder's client, connected on the first read and kept for the object's life: the
  // wallpaper reads every folder at every refresh, and each connection costs a round trip to the
  // store's factory and a client whose state the store's library keeps.
  EClient* Client(const TCalendarStoreFolder& folder) {
    if (const auto found = clients_.find(folder.UID); found != clients_.end()) return found->second;
    ESource* source = Source(folder);
    GError* error = nullptr;
    EClient* client = folder.Contacts
                          ? e_book_client_connect_sync(source, kConnectSeconds, nullptr, &error)
                          : e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, kConnectSeconds, nullptr, &error);
    g_object_unref(source);
    if (!client)
      throw ECalendarStoreError(ErrorText(
          folder.Name + (folder.Contacts ? ": das Adressbuch ist nicht erreichbar" : ": der Kalender ist nicht erreichbar"),
          error));
    clients_.emplace(folder.UID, client);
    return client;
  }

  void Forget(const std::string& uid) {
    if (const auto found = clients_.find(uid); found != clients_.end()) {
      g_object_unref(found->second);
      clients_.erase(found);
    }
  }

  void Connect() {
    if (registry_) return;
    if (!DesktopSessionBusKnown()) throw ECalendarStoreError(kNoSessionBusMessage);
    // The store's client reads its settings through GSettings, which ends the process when the
    // schemas are missing: without them the store counts as not installed.
    GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        schemas ? g_settings_schema_source_lookup(schemas, "org.gnome.evolution-data-server", TRUE) : nullptr;
    if (!schema) throw ECalendarStoreError("Der Kalenderspeicher des Desktops ist nicht installiert");
    g_settings_schema_unref(schema);
    GError* error = nullptr;
    registry_ = e_source_registry_new_sync(nullptr, &error);
    if (!registry_) throw ECalendarStoreError(ErrorText("Der Kalenderspeicher des Desktops ist nicht erreichbar", error));
    // A registry whose service is not running (and that the bus does not start) answers without an
    // error and without sources; a running one always has its built-in sources.
    GList* sources = e_source_registry_list_sources(registry_, nullptr);
    const bool running = sources != nullptr;
    g_list_free_full(sources, g_object_unref);
    if (!running) {
      g_object_unref(registry_);
      registry_ = nullptr;
      throw ECalendarStoreError("Der Kalenderspeicher des Desktops ist nicht erreichbar: er läuft nicht");
    }
  }

  ESource* Source(const TCalendarStoreFolder& folder) {
    Connect();
    ESource* source = e_source_registry_ref_source(registry_, folder.UID.c_str());
    if (!source) throw ECalendarStoreError(folder.UID + ": diesen Ordner gibt es im Kalenderspeicher nicht mehr");
    return source;
  }

  // The store's context as the thread's default for the scope.
  class TContextScope {
   public:
    explicit TContextScope(GMainContext* context) : context_(context) { g_main_context_push_thread_default(context_); }
    ~TContextScope() {
      // What the registry and the kept clients were told meanwhile (a folder or a property
      // changed) waits in the context as a queued call: delivered now, so that nothing piles up
      // between reads for the life of the store.
      while (g_main_context_iteration(context_, FALSE)) {
      }
      g_main_context_pop_thread_default(context_);
      if (last_) g_main_context_unref(context_);
    }
    TContextScope(const TContextScope&) = delete;
    TContextScope& operator=(const TContextScope&) = delete;
    // The context goes with the scope (the store's destructor).
    void Last() { last_ = true; }

   private:
    GMainContext* context_;
    bool last_ = false;
  };

  GMainContext* context_;
  ESourceRegistry* registry_ = nullptr;
  // The kept clients by folder UID (calendars and address books have UIDs of their own).
  std::map<std::string, EClient*> clients_;
};

}  // namespace

}  // namespace ost

// The module's one entry point (its name is kCalendarStoreFactory).
extern "C" __attribute__((visibility("default"))) void OstCreateDesktopCalendarStore(
    std::unique_ptr<ost::ICalendarStore>& store) {
  store = std::make_unique<ost::TDesktopCalendarStore>();
}
