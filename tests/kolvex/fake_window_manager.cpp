// The least a window manager does for the capture tests: it maps and places windows as asked
// and iconifies a window that asks for it (ICCCM WM_CHANGE_STATE), unmapping it and setting its
// WM_STATE, as real window managers do. It runs until it is ended.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// kIconic is used twice: it is the state asked for in a WM_CHANGE_STATE message and the value then
// stored in WM_STATE.
constexpr uint32_t kNormal = 1, kIconic = 3;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    // The reply is null when the request fails; the atom is then XCB_ATOM_NONE. The caller owns
    // the reply, and free accepts null.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

void setState(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t wmState,
              uint32_t state) {
    // WM_STATE holds two 32-bit items, the state and the icon window; XCB_NONE says there is no
    // icon window. The property's type is the same atom as its name.
    const uint32_t data[2] = {state, XCB_NONE};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2, data);
}

} // namespace

int main() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // With the redirect the server sends map and configure requests for the root's children here
    // instead of carrying them out. Only one client may hold it, so the checked request fails
    // while another manager runs.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* error = xcb_request_check(
        connection,
        xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask));
    if (error) { // another window manager runs
        std::free(error);
        return 2;
    }
    const xcb_atom_t wmState = atom(connection, "WM_STATE");
    const xcb_atom_t changeState = atom(connection, "WM_CHANGE_STATE");
    // Printed only once the redirect is held. The flush matters when stdout is a pipe, where the
    // line would otherwise stay in the buffer.
    std::printf("ready\n");
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        // The top bit marks events made with SendEvent, as WM_CHANGE_STATE messages are: 0xa1 &
        // 0x7f gives 0x21, XCB_CLIENT_MESSAGE.
        switch (event->response_type & 0x7f) {
        case XCB_MAP_REQUEST: {
            const auto* request = reinterpret_cast<xcb_map_request_event_t*>(event);
            xcb_map_window(connection, request->window);
            setState(connection, request->window, wmState, kNormal);
            break;
        }
        case XCB_CONFIGURE_REQUEST: {
            const auto* request = reinterpret_cast<xcb_configure_request_event_t*>(event);
            // Values must be packed in the order of the mask bits, lowest first, without gaps: a
            // mask of width and height puts width in values[0] and height in values[1]. Seven
            // slots cover all the bits.
            uint32_t values[7];
            int count = 0;
            const uint16_t m = request->value_mask;
            if (m & XCB_CONFIG_WINDOW_X)
                values[count++] = uint32_t(request->x);
            if (m & XCB_CONFIG_WINDOW_Y)
                values[count++] = uint32_t(request->y);
            if (m & XCB_CONFIG_WINDOW_WIDTH)
                values[count++] = request->width;
            if (m & XCB_CONFIG_WINDOW_HEIGHT)
                values[count++] = request->height;
            if (m & XCB_CONFIG_WINDOW_BORDER_WIDTH)
                values[count++] = request->border_width;
            if (m & XCB_CONFIG_WINDOW_SIBLING)
                values[count++] = request->sibling;
            if (m & XCB_CONFIG_WINDOW_STACK_MODE)
                values[count++] = request->stack_mode;
            xcb_configure_window(connection, request->window, m, values);
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == changeState && message->data.data32[0] == kIconic) {
                xcb_unmap_window(connection, message->window);
                setState(connection, message->window, wmState, kIconic);
            }
            break;
        }
        default:
            break;
        }
        std::free(event);
        // Requests are queued by xcb; they must go out before the loop blocks on the next event.
        xcb_flush(connection);
    }
    xcb_disconnect(connection);
    return 0;
}
