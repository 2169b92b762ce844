/*
 * Start binds the socket and runs Listen on its own thread; Listen waits on the socket with a
 * short timeout so it notices stop_, copies each datagram into the queue under lock_, and on a
 * receive error records the failure text and ends. The window side takes the queue with Swap and
 * the drop count with TakeDropped. Stop joins the thread before closing the socket, so the socket
 * is not closed while Listen is still using it.
 */
#include "InfoLogReceiver.h"

#include <cstring>

namespace nd::infolog {

namespace {
constexpr size_t kMaxDatagram = 65536;
constexpr int kPollMs = 100;  // how soon Stop() is noticed
// Bursts of a busy runtime are held by the kernel while the listener is not scheduled.
constexpr int kSocketBuffer = 8 << 20;
}  // namespace

InfoLogReceiver::InfoLogReceiver() { queue_.reserve(10000); }

bool InfoLogReceiver::Start(const std::string& address, uint16_t port, bool broadcast, std::string& error) {
    // Starting again first stops any earlier listener, so only one thread and one socket are in
    // use at a time.
    Stop();
    int err = 0;
    if (!socket_.Bind(address, port, err)) {
        error = "cannot receive on " + address + ":" + std::to_string(port) + ": " + std::strerror(err);
        return false;
    }
    if (broadcast) socket_.SetBroadcast(true, err);
    socket_.SetReceiveBuffer(kSocketBuffer);
    port_ = socket_.LocalPort();
    {
        std::lock_guard<std::mutex> g(lock_);
        failure_.clear();
    }
    // The flags are set before the thread starts, so Running() is true once Start returns and the
    // new thread does not see a stop left over from Stop().
    stop_ = false;
    running_ = true;
    thread_ = std::thread(&InfoLogReceiver::Listen, this);
    return true;
}

void InfoLogReceiver::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    socket_.Close();
    running_ = false;
}

bool InfoLogReceiver::Failed(std::string* why) const {
    std::lock_guard<std::mutex> g(lock_);
    if (why) *why = failure_;
    return !failure_.empty();
}

void InfoLogReceiver::Swap(std::vector<TExtInfoLogPkg>& out) {
    // Clearing first and then swapping gives the listener the caller's emptied vector to fill,
    // keeping its capacity.
    out.clear();
    std::lock_guard<std::mutex> g(lock_);
    out.swap(queue_);
    queuedBytes_ = 0;
}

void InfoLogReceiver::Listen() {
    std::vector<uint8_t> buf(kMaxDatagram);
    while (!stop_) {
        UdpPeer from;
        int err = 0;
        // A return of 0 means nothing arrived within kPollMs, and the loop goes back to check
        // stop_.
        const long n = socket_.Receive(buf.data(), buf.size(), kPollMs, &from, err);
        // Any receive error ends listening for good: Failed then reports the text and Running
        // turns false.
        if (n < 0) {
            std::lock_guard<std::mutex> g(lock_);
            failure_ = std::string("receiving failed: ") + std::strerror(err);
            break;
        }
        if (n == 0) continue;
        TExtInfoLogPkg pkg;
        pkg.address = from.address.substr(0, 31);
        pkg.port = from.port;
        pkg.datagram.assign(buf.begin(), buf.begin() + n);
        std::lock_guard<std::mutex> g(lock_);
        // A datagram that would pass the limit is counted in dropped_ and thrown away; smaller
        // ones may still fit, and Swap resets the count.
        if (queuedBytes_ + size_t(n) > kMaxQueuedBytes) {
            ++dropped_;
            continue;
        }
        // Each entry is charged its datagram plus a package's fixed size, so floods of tiny
        // datagrams also reach the limit.
        queuedBytes_ += size_t(n) + sizeof(TExtInfoLogPkg);
        queue_.push_back(std::move(pkg));
    }
    running_ = false;
}

}  // namespace nd::infolog
