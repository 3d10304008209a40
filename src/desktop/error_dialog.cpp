/*
 * Shows an error in a blocking dialog with a nested GTK loop, so it works before the main loop
 * runs.
 */
#include "desktop/error_dialog.h"

#include <gtk/gtk.h>

namespace reelvane::desktop {

void showErrorDialog(const std::string& title, const std::string& message) {
    // Texts go through "%s" so that a percent sign in them is not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_OK, "%s", title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    // GTK 3 no longer draws the message type's icon by itself.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), icon);
    gtk_widget_show(icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Lets GTK finish taking the dialog off the screen, since the caller may not return to a main
    // loop.
    while (gtk_events_pending())
        gtk_main_iteration();
}

} // namespace reelvane::desktop
