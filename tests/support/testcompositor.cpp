// SPDX-License-Identifier: GPL-3.0-or-later
// A compositor of the tests' own, for what a real one cannot be made to do on demand: it has no outputs and no
// windows, only seats and the zwlr data-control clipboard, and it is driven by lines on its standard input:
//   add-seat <name>      announces a seat
//   remove-seat <name>   withdraws the seat: its clipboard devices are finished and the global removed
//   copy <text>          sets the selection of every device to the text, as text/plain;charset=utf-8
//   devices              tells on which seats devices are watched
// Each command is answered by one line on standard output. Started as
//   test-compositor <socket name> [--finish-first-device] <seat>...
// it listens on the socket name in XDG_RUNTIME_DIR and prints "ready"; with --finish-first-device the first
// device asked for is finished at once and its seat withdrawn, as when a seat goes while a client starts.
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <string>

#include <unistd.h>

#include <wayland-server.h>

#include "wlr-data-control-unstable-v1-server.h"

namespace {

struct Compositor;

struct Seat
{
    Compositor* compositor = nullptr;
    std::string name;
    wl_global* global = nullptr;
    bool gone = false;
};

struct Device
{
    wl_resource* resource = nullptr;
    Seat* seat = nullptr;
    bool finished = false;
};

struct Compositor
{
    wl_display* display = nullptr;
    std::list<std::unique_ptr<Seat>> seats; // withdrawn ones stay, their resources may still point at them
    std::list<Device> devices;
    bool finishFirstDevice = false;
    std::string input;
};

void Reply(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Seats: no pointer, keyboard or touch is ever handed out.
void SeatGetPointer(wl_client*, wl_resource*, uint32_t) {}
void SeatGetKeyboard(wl_client*, wl_resource*, uint32_t) {}
void SeatGetTouch(wl_client*, wl_resource*, uint32_t) {}
void SeatRelease(wl_client*, wl_resource* resource)
{
    wl_resource_destroy(resource);
}
const struct wl_seat_interface SeatImplementation = {SeatGetPointer, SeatGetKeyboard, SeatGetTouch, SeatRelease};

void BindSeat(wl_client* client, void* data, uint32_t version, uint32_t id)
{
    auto* seat = static_cast<Seat*>(data);
    wl_resource* resource = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &SeatImplementation, seat, nullptr);
    wl_seat_send_capabilities(resource, 0);
    if (version >= WL_SEAT_NAME_SINCE_VERSION)
        wl_seat_send_name(resource, seat->name.c_str());
}

void AddSeat(Compositor& c, const std::string& name)
{
    auto seat = std::make_unique<Seat>();
    seat->compositor = &c;
    seat->name = name;
    seat->global = wl_global_create(c.display, &wl_seat_interface, 2, seat.get(), BindSeat);
    c.seats.push_back(std::move(seat));
}

void FinishDevice(Device& device)
{
    if (device.finished)
        return;
    device.finished = true;
    zwlr_data_control_device_v1_send_finished(device.resource);
}

// The global is only removed, never destroyed while the compositor runs, so that a client binding it meanwhile is
// not cut off.
void RemoveSeat(Compositor& c, Seat& seat)
{
    if (seat.gone)
        return;
    seat.gone = true;
    for (Device& device : c.devices) {
        if (device.seat == &seat)
            FinishDevice(device);
    }
    wl_global_remove(seat.global);
}

// Offers: each holds its text and writes it to whoever asks.
void OfferReceive(wl_client*, wl_resource* resource, const char*, int32_t fd)
{
    const auto* text = static_cast<std::string*>(wl_resource_get_user_data(resource));
    const char* at = text->data();
    size_t left = text->size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written <= 0)
            break;
        at += written;
        left -= static_cast<size_t>(written);
    }
    ::close(fd);
}
void OfferDestroy(wl_client*, wl_resource* resource)
{
    wl_resource_destroy(resource);
}
const struct zwlr_data_control_offer_v1_interface OfferImplementation = {OfferReceive, OfferDestroy};
void FreeOffer(wl_resource* resource)
{
    delete static_cast<std::string*>(wl_resource_get_user_data(resource));
}

void SendSelection(Device& device, const std::string* text)
{
    if (!text) {
        zwlr_data_control_device_v1_send_selection(device.resource, nullptr);
        return;
    }
    wl_resource* offer =
        wl_resource_create(wl_resource_get_client(device.resource), &zwlr_data_control_offer_v1_interface,
                           wl_resource_get_version(device.resource), 0);
    wl_resource_set_implementation(offer, &OfferImplementation, new std::string(*text), FreeOffer);
    zwlr_data_control_device_v1_send_data_offer(device.resource, offer);
    zwlr_data_control_offer_v1_send_offer(offer, "text/plain;charset=utf-8");
    zwlr_data_control_device_v1_send_selection(device.resource, offer);
}

// Devices.
void DeviceSetSelection(wl_client*, wl_resource*, wl_resource*) {}
void DeviceDestroy(wl_client*, wl_resource* resource)
{
    wl_resource_destroy(resource);
}
void DeviceSetPrimarySelection(wl_client*, wl_resource*, wl_resource*) {}
const struct zwlr_data_control_device_v1_interface DeviceImplementation = {DeviceSetSelection, DeviceDestroy,
                                                                           DeviceSetPrimarySelection};
void ForgetDevice(wl_resource* resource)
{
    auto* c = static_cast<Compositor*>(wl_resource_get_user_data(resource));
    c->devices.remove_if([resource](const Device& device) { return device.resource == resource; });
}

// Sources are accepted and never used: the tests copy through the compositor's own command.
void SourceOffer(wl_client*, wl_resource*, const char*) {}
void SourceDestroy(wl_client*, wl_resource* resource)
{
    wl_resource_destroy(resource);
}
const struct zwlr_data_control_source_v1_interface SourceImplementation = {SourceOffer, SourceDestroy};

void ManagerCreateSource(wl_client* client, wl_resource* manager, uint32_t id)
{
    wl_resource* source =
        wl_resource_create(client, &zwlr_data_control_source_v1_interface, wl_resource_get_version(manager), id);
    wl_resource_set_implementation(source, &SourceImplementation, nullptr, nullptr);
}

void ManagerGetDevice(wl_client* client, wl_resource* manager, uint32_t id, wl_resource* seatResource)
{
    auto* c = static_cast<Compositor*>(wl_resource_get_user_data(manager));
    auto* seat = static_cast<Seat*>(wl_resource_get_user_data(seatResource));
    wl_resource* resource =
        wl_resource_create(client, &zwlr_data_control_device_v1_interface, wl_resource_get_version(manager), id);
    wl_resource_set_implementation(resource, &DeviceImplementation, c, ForgetDevice);
    c->devices.push_back({resource, seat, false});
    Device& device = c->devices.back();
    if (c->finishFirstDevice) {
        c->finishFirstDevice = false;
        RemoveSeat(*c, *seat);
        return;
    }
    if (seat->gone) {
        FinishDevice(device);
        return;
    }
    // A new device is told the present selection at once: there is none.
    SendSelection(device, nullptr);
}

void ManagerDestroy(wl_client*, wl_resource* resource)
{
    wl_resource_destroy(resource);
}
const struct zwlr_data_control_manager_v1_interface ManagerImplementation = {ManagerCreateSource, ManagerGetDevice,
                                                                             ManagerDestroy};

void BindManager(wl_client* client, void* data, uint32_t version, uint32_t id)
{
    wl_resource* resource =
        wl_resource_create(client, &zwlr_data_control_manager_v1_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &ManagerImplementation, data, nullptr);
}

void Command(Compositor& c, const std::string& line)
{
    const size_t blank = line.find(' ');
    const std::string verb = line.substr(0, blank);
    const std::string argument = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    if (verb == "add-seat") {
        AddSeat(c, argument);
        Reply("added " + argument);
    } else if (verb == "remove-seat") {
        for (auto& seat : c.seats) {
            if (seat->name == argument && !seat->gone)
                RemoveSeat(c, *seat);
        }
        Reply("removed " + argument);
    } else if (verb == "copy") {
        std::string seats;
        for (Device& device : c.devices) {
            if (device.finished)
                continue;
            SendSelection(device, &argument);
            seats += " " + device.seat->name;
        }
        Reply("copied" + seats);
    } else if (verb == "devices") {
        std::string seats;
        for (const Device& device : c.devices) {
            if (!device.finished)
                seats += " " + device.seat->name;
        }
        Reply("devices" + seats);
    } else {
        Reply("unknown " + verb);
    }
}

int OnInput(int fd, uint32_t mask, void* data)
{
    auto* c = static_cast<Compositor*>(data);
    char chunk[4096];
    const ssize_t got = (mask & WL_EVENT_READABLE) ? ::read(fd, chunk, sizeof chunk) : 0;
    if (got <= 0) {
        wl_display_terminate(c->display);
        return 0;
    }
    c->input.append(chunk, static_cast<size_t>(got));
    size_t end;
    while ((end = c->input.find('\n')) != std::string::npos) {
        const std::string line = c->input.substr(0, end);
        c->input.erase(0, end + 1);
        Command(*c, line);
    }
    wl_display_flush_clients(c->display);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: test-compositor <socket name> [--finish-first-device] <seat>...\n");
        return 2;
    }
    Compositor c;
    c.display = wl_display_create();
    if (wl_display_add_socket(c.display, argv[1]) != 0) {
        std::fprintf(stderr, "cannot listen on %s\n", argv[1]);
        return 1;
    }
    wl_global_create(c.display, &zwlr_data_control_manager_v1_interface, 1, &c, BindManager);
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--finish-first-device") == 0)
            c.finishFirstDevice = true;
        else
            AddSeat(c, argv[i]);
    }
    wl_event_loop_add_fd(wl_display_get_event_loop(c.display), STDIN_FILENO, WL_EVENT_READABLE, OnInput, &c);
    Reply("ready");
    wl_display_run(c.display);
    wl_display_destroy_clients(c.display);
    wl_display_destroy(c.display);
    return 0;
}
