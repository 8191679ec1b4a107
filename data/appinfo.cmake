# Names and addresses of the program, shared by the dialogs (credits page,
# file-manager command) and the desktop files. Change them here only.
set(VERSEMARK_APP_ID "org.example.Versemark")        # desktop file, icon and AppStream id
set(VERSEMARK_DISPLAY_VERSION "1.12")                # the version the credits page shows
set(VERSEMARK_HOMEPAGE "https://example.org/versemark/")
set(VERSEMARK_CONTACT "versemark@example.org")
set(VERSEMARK_AUTHOR "The Versemark developers")
