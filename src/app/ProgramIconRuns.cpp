// Build step: writes the program's icon pictures (PNG files) as the runs of ProgramIcon.h,
// as C++ source. Usage: program_icon_runs OUTPUT.cpp PICTURE.png...
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char* argv[]) {
  if (argc < 2) return 2;
  struct Picture {
    int size;
    std::vector<std::uint32_t> pixels;
  };
  std::vector<Picture> pictures;
  for (int i = 2; i < argc; ++i) {
    QImage image(QString::fromLocal8Bit(argv[i]));
    if (image.isNull() || image.width() != image.height()) {
      std::fprintf(stderr, "program_icon_runs: %s is not a square picture\n", argv[i]);
      return 1;
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    Picture picture{image.width(), {}};
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      picture.pixels.insert(picture.pixels.end(), row, row + image.width());
    }
    pictures.push_back(std::move(picture));
  }
  std::sort(pictures.begin(), pictures.end(),
            [](const Picture& a, const Picture& b) { return a.size < b.size; });
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "// Made by program_icon_runs from packaging/icons; do not edit.\n");
  std::fprintf(out, "#include \"app/ProgramIcon.h\"\n\nnamespace orv {\nnamespace {\n");
  std::vector<std::size_t> run_counts;
  for (const Picture& picture : pictures) {
    std::fprintf(out, "const ProgramIconRun kRuns%d[] = {\n", picture.size);
    std::size_t runs = 0;
    for (std::size_t at = 0; at < picture.pixels.size();) {
      std::size_t end = at;
      while (end < picture.pixels.size() && picture.pixels[end] == picture.pixels[at]) ++end;
      std::fprintf(out, "{%zuu,0x%08xu},%s", end - at, picture.pixels[at],
                   ++runs % 6 == 0 ? "\n" : "");
      at = end;
    }
    std::fprintf(out, "};\n");
    run_counts.push_back(runs);
  }
  std::fprintf(out, "}  // namespace\n\nconst ProgramIconPicture kProgramIconPictures[] = {\n");
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    std::fprintf(out, "    {%d, kRuns%d, %zu},\n", pictures[i].size, pictures[i].size,
                 run_counts[i]);
  }
  std::fprintf(out, "};\nconst int kProgramIconPictureCount = %zu;\n\n}  // namespace orv\n",
               pictures.size());
  return std::fclose(out) == 0 ? 0 : 1;
}
