// SPDX-License-Identifier: GPL-3.0-or-later
// A program that copies as awkward senders do, through the compositor's zwlr data-control (no window, no focus):
//   test-copy-sender text <text> <type>...   offers the text under exactly the given types
//   test-copy-sender size <bytes> <type>...  offers that many digits
//   test-copy-sender silent <type>...        offers a text and never writes it, keeping the pipe open
//   test-copy-sender echo <type>...          answers each request with the type asked for
// It prints "ready" once the selection is set and runs until it is ended (the tests end it by its process id) or
// the compositor goes away.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <wayland-client.h>

#include "wlr-data-control-unstable-v1-client.h"

namespace {

struct Sender
{
    std::string mode;
    std::string payload;
    std::vector<int> held; // pipes of the silent mode, never closed
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* s = static_cast<Sender*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !s->seat)
        s->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        s->manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

void OnSend(void* data, zwlr_data_control_source_v1*, const char* type, int32_t fd)
{
    auto* s = static_cast<Sender*>(data);
    if (s->mode == "silent") {
        s->held.push_back(fd);
        return;
    }
    if (s->mode == "echo")
        s->payload = type;
    const char* p = s->payload.data();
    size_t left = s->payload.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0)
            break; // the reader gave up
        p += n;
        left -= static_cast<size_t>(n);
    }
    ::close(fd);
}

// Another client took the selection; what is still asked of this one is answered until the end.
void OnCancelled(void*, zwlr_data_control_source_v1*) {}

// The device reports every selection, this program's own included; its offers are not wanted.
void OnDataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
{
    zwlr_data_control_offer_v1_destroy(offer);
}
void OnSelection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
void OnFinished(void*, zwlr_data_control_device_v1*) {}

const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};
const zwlr_data_control_device_v1_listener DeviceListener = {OnDataOffer, OnSelection, OnFinished, OnSelection};
const zwlr_data_control_source_v1_listener SourceListener = {OnSend, OnCancelled};

} // namespace

int main(int argc, char* argv[])
{
    std::signal(SIGPIPE, SIG_IGN);
    if (argc < 3)
        return 2;
    Sender s;
    s.mode = argv[1];
    int firstType = 3;
    if (s.mode == "text") {
        s.payload = argv[2];
    } else if (s.mode == "size") {
        s.payload.assign(std::strtoul(argv[2], nullptr, 10), '1');
    } else if (s.mode == "silent" || s.mode == "echo") {
        firstType = 2;
    } else {
        return 2;
    }

    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return 3;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &s);
    wl_display_roundtrip(display);
    if (!s.seat || !s.manager)
        return 4;
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(s.manager);
    zwlr_data_control_source_v1_add_listener(source, &SourceListener, &s);
    for (int i = firstType; i < argc; ++i)
        zwlr_data_control_source_v1_offer(source, argv[i]);
    zwlr_data_control_device_v1* device = zwlr_data_control_manager_v1_get_data_device(s.manager, s.seat);
    zwlr_data_control_device_v1_add_listener(device, &DeviceListener, nullptr);
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    std::puts("ready");
    std::fflush(stdout);
    while (wl_display_dispatch(display) >= 0) {
    }
    for (int fd : s.held)
        ::close(fd);
    zwlr_data_control_source_v1_destroy(source);
    zwlr_data_control_device_v1_destroy(device);
    zwlr_data_control_manager_v1_destroy(s.manager);
    wl_seat_destroy(s.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
