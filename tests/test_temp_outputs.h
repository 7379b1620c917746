// SPDX-License-Identifier: BSD-2-Clause
// The new output files a run leaves in a folder or holds open while it works.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

inline std::vector<std::string> temp_outputs_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      if (std::strncmp(e->d_name, ".sorvex-", 8) == 0) names.push_back(e->d_name);
    }
    closedir(d);
  }
  return names;
}

// The size of the largest new output that process `pid` ("self" for this
// one) has open in `dir`: a named temporary file, or an unnamed one, which
// /proc shows as "DIR/#INODE (deleted)". -1 when it has none.
inline long long new_output_size(const std::string& pid, const std::string& dir) {
  long long size = -1;
  const std::string fds = "/proc/" + pid + "/fd";
  if (DIR* d = opendir(fds.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string link = fds + "/" + e->d_name;
      char target[4096];
      const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      const std::string t(target, static_cast<size_t>(n));
      if (t.compare(0, dir.size() + 1, dir + "/") != 0) continue;
      const std::string name = t.substr(dir.size() + 1);
      const bool unnamed = name.size() > 10 && name.compare(name.size() - 10, 10, " (deleted)") == 0;
      if (name.compare(0, 8, ".sorvex-") != 0 && !unnamed) continue;
      struct stat st;
      if (stat(link.c_str(), &st) == 0 && st.st_size > size) size = st.st_size;
    }
    closedir(d);
  }
  return size;
}
