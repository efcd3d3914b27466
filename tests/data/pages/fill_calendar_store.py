# Fills the desktop's calendar store (running on the session bus of the environment) through its own
# client library: a calendar "Testkalender" with a weekly appointment in March 2026 (one occurrence
# cancelled, one moved), an all-day event over three days and a UTC evening event, and a contact with
# a birthday in the user's own address book. Prints the calendar's and the address book's UIDs, one a
# line.
import sys
import time

import gi
gi.require_version('EDataServer', '1.2')
gi.require_version('ECal', '2.0')
gi.require_version('EBook', '1.2')
gi.require_version('EBookContacts', '1.2')
gi.require_version('ICalGLib', '3.0')
from gi.repository import EBook, EBookContacts, ECal, EDataServer, ICalGLib

# Do not wait for a backend's connected state: local backends need none.
NO_WAIT = 0xFFFFFFFF

registry = EDataServer.SourceRegistry.new_sync(None)

def new_source(name, extension):
    source = EDataServer.Source.new(None, None)
    source.set_display_name(name)
    source.set_parent('local-stub')
    source.get_extension(extension).set_backend_name('local')
    registry.commit_source_sync(source, None)
    return source

def component(text):
    return ICalGLib.Component.new_from_string(text.replace('\n', '\r\n'))

calendar = new_source('Testkalender', EDataServer.SOURCE_EXTENSION_CALENDAR)
client = ECal.Client.connect_sync(calendar, ECal.ClientSourceType.EVENTS, NO_WAIT, None)
zone = ICalGLib.Timezone.get_builtin_timezone('Europe/Berlin')
client.add_timezone_sync(zone, None)
zone_id = zone.get_tzid()
series = component(f'''BEGIN:VEVENT
UID:chor@test
DTSTAMP:20260101T000000Z
SUMMARY:Chorprobe
DTSTART;TZID={zone_id}:20260302T180000
DTEND;TZID={zone_id}:20260302T200000
RRULE:FREQ=WEEKLY;COUNT=5
EXDATE;TZID={zone_id}:20260316T180000
END:VEVENT
''')
client.create_object_sync(series, ECal.OperationFlags.NONE, None)
moved = component(f'''BEGIN:VEVENT
UID:chor@test
DTSTAMP:20260101T000000Z
SUMMARY:Chorprobe
RECURRENCE-ID;TZID={zone_id}:20260323T180000
DTSTART;TZID={zone_id}:20260325T180000
DTEND;TZID={zone_id}:20260325T200000
END:VEVENT
''')
client.modify_object_sync(moved, ECal.ObjModType.THIS, ECal.OperationFlags.NONE, None)
for text in ('''BEGIN:VEVENT
UID:urlaub@test
DTSTAMP:20260101T000000Z
SUMMARY:Urlaub
DTSTART;VALUE=DATE:20260311
DTEND;VALUE=DATE:20260314
END:VEVENT
''', '''BEGIN:VEVENT
UID:konzert@test
DTSTAMP:20260101T000000Z
SUMMARY:Konzert
DTSTART:20260319T233000Z
DTEND:20260319T234500Z
END:VEVENT
'''):
    client.create_object_sync(component(text), ECal.OperationFlags.NONE, None)

# The contact goes into the user's own address book, which the store mirrors into its calendar of
# birthdays; the mirror is waited for, so that a reader sees both.
book = registry.ref_source('system-address-book')
contacts = EBook.BookClient.connect_sync(book, NO_WAIT, None)
contact = EBookContacts.Contact.new_from_vcard(
    'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Beispiel\r\nN:Beispiel;Anna;;;\r\nBDAY:1980-03-05\r\nEND:VCARD\r\n')
contacts.add_contact_sync(contact, EBookContacts.BookOperationFlags.NONE, None)
mirror = ECal.Client.connect_sync(registry.ref_source('birthdays'), ECal.ClientSourceType.EVENTS, NO_WAIT, None)
for _ in range(600):
    if mirror.get_object_list_sync('#t', None)[1]:
        break
    time.sleep(0.1)
else:
    sys.exit('the store did not mirror the birthday into its calendar of birthdays')

print(calendar.get_uid())
print(book.get_uid())
