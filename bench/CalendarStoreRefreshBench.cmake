# The store's module one folder above the benchmark (where the store finds it), and the script that
# fills the private store with the test calendar and address book.
add_dependencies(CalendarStoreRefreshBench ost_calendar_store)
target_compile_definitions(CalendarStoreRefreshBench
                           PRIVATE OST_FILL_STORE_SCRIPT="${PROJECT_SOURCE_DIR}/tests/data/pages/fill_calendar_store.py")
