// The contact list keeps every contact of every account in a CContactMap and a CContactArray,
// and walks the map whenever the tree is rebuilt. This measures, for a list of the given size
// (default 500 and 5,000 contacts), filling both containers, looking every contact up, one full
// walk of the map, and building protocol lines with the byte formatter.
//
//   bench_core_containers [contacts...]   exit status 1 when a walk of 5,000 contacts takes a frame
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/byte_string.h"
#include "core/contact_record.h"
#include "core/session_codes.h"

namespace {

double ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

CByteStringBuf<64> contactId(int i) {
  CByteStringBuf<64> id;
  id.format("contact%d@example.org"_bs, i);
  return id;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {500, 5000};
  int status = 0;
  for (int count : sizes) {
    using clock = std::chrono::steady_clock;
    CContactMap map;
    CContactArray list;
    CContactRecord contact(PROTOCOL_MSN);

    auto t0 = clock::now();
    for (int i = 0; i < count; ++i) {
      contact.setContactId(contactId(i));
      contact.setName(contactId(i).left(10));
      map.insertOrReplace(contact.getContactId(), contact);
      list.append(contact);
    }
    auto t1 = clock::now();
    int found = 0;
    for (int i = 0; i < count; ++i) found += map.find(contactId(i), nullptr) ? 1 : 0;
    auto t2 = clock::now();
    int walked = 0;
    CByteStringBuf<128> key;
    std::int32_t cursor = map.first();
    while (cursor != 0) walked += map.next(cursor, &key, &contact) ? 1 : 0;
    auto t3 = clock::now();
    CByteStringBuf<512> line;
    std::int64_t bytes = 0;
    for (int i = 0; i < count * 10; ++i) {
      line.format("MSG %d N %d\r\nMIME-Version: 1.0\r\n%S\r\n"_bs, i, 42, &key);
      bytes += line.length();
    }
    auto t4 = clock::now();

    const double walk = ms(t3 - t2);
    std::printf("%6d contacts: fill %.2f ms, %d lookups %.2f ms, walk of %d %.2f ms, "
                "%d formatted lines (%lld bytes) %.2f ms\n",
                count, ms(t1 - t0), found, ms(t2 - t1), walked, walk, count * 10,
                static_cast<long long>(bytes), ms(t4 - t3));
    if (count >= 5000 && walk > 16.0) status = 1;
  }
  return status;
}
