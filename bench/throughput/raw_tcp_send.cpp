// The floor to compare with: the same request head and file bytes copied to
// the receiver with plain read()/write() on a blocking socket, then the
// reply read to its end. Usage: raw_tcp_send PORT PATH FILE
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One write() may take only part of the data: if 300,000 of 1,048,576 bytes go out, the next turn
// offers the remaining 748,576.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // A signal that interrupts the call before any byte is taken is no failure, so the same
        // range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const int port = std::atoi(argv[1]);
    const int file = ::open(argv[3], O_RDONLY);
    struct stat info {};
    if (file < 0 || ::fstat(file, &info) != 0)
        return 2;
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 3;
    // Content-Length is the size fstat() gave before sending, so the file must not change size
    // during the run. "Connection: close" matters to the reply loop below, which reads until the
    // receiver closes.
    const std::string head =
        std::string("POST ") + argv[2] + " HTTP/1.1\r\nHost: 127.0.0.1:" + argv[1] +
        "\r\nContent-Length: " + std::to_string(info.st_size) + "\r\nConnection: close\r\n\r\n";
    if (!writeAll(sock, head.data(), head.size()))
        return 4;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(file, buffer.data(), buffer.size());
        if (n < 0)
            return 5;
        if (n == 0)
            break;
        if (!writeAll(sock, buffer.data(), size_t(n)))
            return 4;
    }
    std::string reply;
    // A close and a read error both end the loop, and what has arrived by then is judged.
    for (;;) {
        const ssize_t n = ::read(sock, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        reply.append(buffer.data(), size_t(n));
    }
    // Without a line break find() gives npos, and the whole reply is printed.
    std::printf("%s\n", reply.substr(0, reply.find("\r\n")).c_str());
    // Searching back from position 0 can match only at the very start, so this is a prefix test.
    return reply.rfind("HTTP/1.1 200", 0) == 0 ? 0 : 1;
}
