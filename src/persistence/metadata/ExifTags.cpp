/*
 * Holds the fixed tables of EXIF tags and IPTC datasets and answers lookups in them by linear
 * search. EXIF lookups do not use kExifTags directly but a vector built once, on the first call of
 * ExifTagTable or FindExifTag: the hand rows first, then the rows that libexif's tag table adds.
 * Both functions share that one static vector, so the spans and row pointers they hand out stay
 * valid for the rest of the program. The IPTC functions work straight on their constant array and
 * need no building.
 */
#include "persistence/metadata/ExifTags.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include <libexif/exif-tag.h>

namespace ost {

namespace {

using D = TExifDirectory;

// Hand rows grouped by directory, with GPS before interoperability as in the built order. In the
// built table they come before every libexif row, so FindExifTag returns these names for any pair
// listed here. Each name here also stops libexif from adding a row of that name in any directory.
// The pointer rows 0x8769, 0x8825 and 0xA005 are kept here, so they have names even though the
// build loop skips libexif's pointer rows.
constexpr TExifTagInfo kExifTags[] = {
    // Main image (TIFF) directory; the thumbnail directory uses the same numbers.
    {D::Image, 0x0100, "ImageWidth", "Image width"},
    {D::Image, 0x0101, "ImageLength", "Image height"},
    {D::Image, 0x0102, "BitsPerSample", "Number of bits per component"},
    {D::Image, 0x0103, "Compression", "Compression scheme"},
    {D::Image, 0x0106, "PhotometricInterpretation", "Pixel composition"},
    {D::Image, 0x010E, "ImageDescription", "Image title"},
    {D::Image, 0x010F, "Make", "Image input equipment manufacturer"},
    {D::Image, 0x0110, "Model", "Image input equipment model"},
    {D::Image, 0x0111, "StripOffsets", "Image data location"},
    {D::Image, 0x0112, "Orientation", "Orientation of image"},
    {D::Image, 0x0115, "SamplesPerPixel", "Number of components"},
    {D::Image, 0x0116, "RowsPerStrip", "Number of rows per strip"},
    {D::Image, 0x0117, "StripByteCounts", "Bytes per compressed strip"},
    {D::Image, 0x011A, "XResolution", "Image resolution in width direction"},
    {D::Image, 0x011B, "YResolution", "Image resolution in height direction"},
    {D::Image, 0x011C, "PlanarConfiguration", "Image data arrangement"},
    {D::Image, 0x0128, "ResolutionUnit", "Unit of X and Y resolution"},
    {D::Image, 0x012D, "TransferFunction", "Transfer function"},
    {D::Image, 0x0131, "Software", "Software used"},
    {D::Image, 0x0132, "DateTime", "File change date and time"},
    {D::Image, 0x013B, "Artist", "Person who created the image"},
    {D::Image, 0x013E, "WhitePoint", "White point chromaticity"},
    {D::Image, 0x013F, "PrimaryChromaticities", "Chromaticities of primaries"},
    {D::Image, 0x0201, "JPEGInterchangeFormat", "Offset to JPEG SOI"},
    {D::Image, 0x0202, "JPEGInterchangeFormatLength", "Bytes of JPEG data"},
    {D::Image, 0x0211, "YCbCrCoefficients", "Color space transformation matrix coefficients"},
    {D::Image, 0x0212, "YCbCrSubSampling", "Subsampling ratio of Y to C"},
    {D::Image, 0x0213, "YCbCrPositioning", "Y and C positioning"},
    {D::Image, 0x0214, "ReferenceBlackWhite", "Pair of black and white reference values"},
    {D::Image, 0x8298, "Copyright", "Copyright holder"},
    {D::Image, 0x8769, "ExifIFDPointer", "Exif IFD pointer"},
    {D::Image, 0x8825, "GPSInfoIFDPointer", "GPS information IFD pointer"},
    // EXIF directory.
    {D::Exif, 0x829A, "ExposureTime", "Exposure time"},
    {D::Exif, 0x829D, "FNumber", "F number"},
    {D::Exif, 0x8822, "ExposureProgram", "Exposure program"},
    {D::Exif, 0x8824, "SpectralSensitivity", "Spectral sensitivity"},
    {D::Exif, 0x8827, "ISOSpeedRatings", "Photographic sensitivity"},
    {D::Exif, 0x8828, "OECF", "Optoelectric conversion factor"},
    {D::Exif, 0x8830, "SensitivityType", "Sensitivity type"},
    {D::Exif, 0x8831, "StandardOutputSensitivity", "Standard output sensitivity"},
    {D::Exif, 0x8832, "RecommendedExposureIndex", "Recommended exposure index"},
    {D::Exif, 0x8833, "ISOSpeed", "ISO speed"},
    {D::Exif, 0x8834, "ISOSpeedLatitudeyyy", "ISO speed latitude yyy"},
    {D::Exif, 0x8835, "ISOSpeedLatitudezzz", "ISO speed latitude zzz"},
    {D::Exif, 0x9000, "ExifVersion", "Exif version"},
    {D::Exif, 0x9003, "DateTimeOriginal", "Date and time of original data generation"},
    {D::Exif, 0x9004, "DateTimeDigitized", "Date and time of digital data generation"},
    {D::Exif, 0x9101, "ComponentsConfiguration", "Meaning of each component"},
    {D::Exif, 0x9102, "CompressedBitsPerPixel", "Image compression mode"},
    {D::Exif, 0x9201, "ShutterSpeedValue", "Shutter speed"},
    {D::Exif, 0x9202, "ApertureValue", "Aperture"},
    {D::Exif, 0x9203, "BrightnessValue", "Brightness"},
    {D::Exif, 0x9204, "ExposureBiasValue", "Exposure bias"},
    {D::Exif, 0x9205, "MaxApertureValue", "Maximum lens aperture"},
    {D::Exif, 0x9206, "SubjectDistance", "Subject distance"},
    {D::Exif, 0x9207, "MeteringMode", "Metering mode"},
    {D::Exif, 0x9208, "LightSource", "Light source"},
    {D::Exif, 0x9209, "Flash", "Flash"},
    {D::Exif, 0x920A, "FocalLength", "Lens focal length"},
    {D::Exif, 0x9214, "SubjectArea", "Subject area"},
    {D::Exif, 0x927C, "MakerNote", "Manufacturer notes"},
    {D::Exif, 0x9286, "UserComment", "User comments"},
    {D::Exif, 0x9290, "SubSecTime", "DateTime subseconds"},
    {D::Exif, 0x9291, "SubSecTimeOriginal", "DateTimeOriginal subseconds"},
    {D::Exif, 0x9292, "SubSecTimeDigitized", "DateTimeDigitized subseconds"},
    {D::Exif, 0xA000, "FlashpixVersion", "Supported Flashpix version"},
    {D::Exif, 0xA001, "ColorSpace", "Color space information"},
    {D::Exif, 0xA002, "PixelXDimension", "Valid image width"},
    {D::Exif, 0xA003, "PixelYDimension", "Valid image height"},
    {D::Exif, 0xA004, "RelatedSoundFile", "Related audio file"},
    {D::Exif, 0xA005, "InteroperabilityIFDPointer", "Interoperability IFD pointer"},
    {D::Exif, 0xA20B, "FlashEnergy", "Flash energy"},
    {D::Exif, 0xA20C, "SpatialFrequencyResponse", "Spatial frequency response"},
    {D::Exif, 0xA20E, "FocalPlaneXResolution", "Focal plane X resolution"},
    {D::Exif, 0xA20F, "FocalPlaneYResolution", "Focal plane Y resolution"},
    {D::Exif, 0xA210, "FocalPlaneResolutionUnit", "Focal plane resolution unit"},
    {D::Exif, 0xA214, "SubjectLocation", "Subject location"},
    {D::Exif, 0xA215, "ExposureIndex", "Exposure index"},
    {D::Exif, 0xA217, "SensingMethod", "Sensing method"},
    {D::Exif, 0xA300, "FileSource", "File source"},
    {D::Exif, 0xA301, "SceneType", "Scene type"},
    {D::Exif, 0xA302, "CFAPattern", "CFA pattern"},
    {D::Exif, 0xA401, "CustomRendered", "Custom image processing"},
    {D::Exif, 0xA402, "ExposureMode", "Exposure mode"},
    {D::Exif, 0xA403, "WhiteBalance", "White balance"},
    {D::Exif, 0xA404, "DigitalZoomRatio", "Digital zoom ratio"},
    {D::Exif, 0xA405, "FocalLengthIn35mmFilm", "Focal length in 35 mm film"},
    {D::Exif, 0xA406, "SceneCaptureType", "Scene capture type"},
    {D::Exif, 0xA407, "GainControl", "Gain control"},
    {D::Exif, 0xA408, "Contrast", "Contrast"},
    {D::Exif, 0xA409, "Saturation", "Saturation"},
    {D::Exif, 0xA40A, "Sharpness", "Sharpness"},
    {D::Exif, 0xA40B, "DeviceSettingDescription", "Device settings description"},
    {D::Exif, 0xA40C, "SubjectDistanceRange", "Subject distance range"},
    {D::Exif, 0xA420, "ImageUniqueID", "Unique image ID"},
    {D::Exif, 0xA430, "CameraOwnerName", "Camera owner name"},
    {D::Exif, 0xA431, "BodySerialNumber", "Body serial number"},
    {D::Exif, 0xA432, "LensSpecification", "Lens specification"},
    {D::Exif, 0xA433, "LensMake", "Lens make"},
    {D::Exif, 0xA434, "LensModel", "Lens model"},
    {D::Exif, 0xA435, "LensSerialNumber", "Lens serial number"},
    {D::Exif, 0xA500, "Gamma", "Gamma"},
    // GPS directory.
    {D::Gps, 0x0000, "GPSVersionID", "GPS tag version"},
    {D::Gps, 0x0001, "GPSLatitudeRef", "North or south latitude"},
    {D::Gps, 0x0002, "GPSLatitude", "Latitude"},
    {D::Gps, 0x0003, "GPSLongitudeRef", "East or west longitude"},
    {D::Gps, 0x0004, "GPSLongitude", "Longitude"},
    {D::Gps, 0x0005, "GPSAltitudeRef", "Altitude reference"},
    {D::Gps, 0x0006, "GPSAltitude", "Altitude"},
    {D::Gps, 0x0007, "GPSTimeStamp", "GPS time (atomic clock)"},
    {D::Gps, 0x0008, "GPSSatellites", "GPS satellites used for measurement"},
    {D::Gps, 0x0009, "GPSStatus", "GPS receiver status"},
    {D::Gps, 0x000A, "GPSMeasureMode", "GPS measurement mode"},
    {D::Gps, 0x000B, "GPSDOP", "Measurement precision"},
    {D::Gps, 0x000C, "GPSSpeedRef", "Speed unit"},
    {D::Gps, 0x000D, "GPSSpeed", "Speed of GPS receiver"},
    {D::Gps, 0x000E, "GPSTrackRef", "Reference for direction of movement"},
    {D::Gps, 0x000F, "GPSTrack", "Direction of movement"},
    {D::Gps, 0x0010, "GPSImgDirectionRef", "Reference for direction of image"},
    {D::Gps, 0x0011, "GPSImgDirection", "Direction of image"},
    {D::Gps, 0x0012, "GPSMapDatum", "Geodetic survey data used"},
    {D::Gps, 0x0013, "GPSDestLatitudeRef", "Reference for latitude of destination"},
    {D::Gps, 0x0014, "GPSDestLatitude", "Latitude of destination"},
    {D::Gps, 0x0015, "GPSDestLongitudeRef", "Reference for longitude of destination"},
    {D::Gps, 0x0016, "GPSDestLongitude", "Longitude of destination"},
    {D::Gps, 0x0017, "GPSDestBearingRef", "Reference for bearing of destination"},
    {D::Gps, 0x0018, "GPSDestBearing", "Bearing of destination"},
    {D::Gps, 0x0019, "GPSDestDistanceRef", "Reference for distance to destination"},
    {D::Gps, 0x001A, "GPSDestDistance", "Distance to destination"},
    {D::Gps, 0x001B, "GPSProcessingMethod", "Name of GPS processing method"},
    {D::Gps, 0x001C, "GPSAreaInformation", "Name of GPS area"},
    {D::Gps, 0x001D, "GPSDateStamp", "GPS date"},
    {D::Gps, 0x001E, "GPSDifferential", "GPS differential correction"},
    {D::Gps, 0x001F, "GPSHPositioningError", "Horizontal positioning error"},
    // Interoperability directory.
    {D::Interop, 0x0001, "InteroperabilityIndex", "Interoperability identification"},
    {D::Interop, 0x0002, "InteroperabilityVersion", "Interoperability version"},
    {D::Interop, 0x1000, "RelatedImageFileFormat", "Related image file format"},
    {D::Interop, 0x1001, "RelatedImageWidth", "Related image width"},
    {D::Interop, 0x1002, "RelatedImageLength", "Related image height"},
};

// Datasets in ascending number, each number once, so the first match in FindIptcDataset is the
// only one. Every number fits the uint8_t field; a dataset that is not listed has no row and looks
// up as nullptr.
constexpr TIptcDatasetInfo kIptcDatasets[] = {
    {0, "RecordVersion", "Record version"},
    {3, "ObjectTypeReference", "Object type reference"},
    {4, "ObjectAttributeReference", "Object attribute reference"},
    {5, "ObjectName", "Object name"},
    {7, "EditStatus", "Edit status"},
    {8, "EditorialUpdate", "Editorial update"},
    {10, "Urgency", "Urgency"},
    {12, "SubjectReference", "Subject reference"},
    {15, "Category", "Category"},
    {20, "SupplementalCategories", "Supplemental category"},
    {22, "FixtureIdentifier", "Fixture identifier"},
    {25, "Keywords", "Keywords"},
    {26, "ContentLocationCode", "Content location code"},
    {27, "ContentLocationName", "Content location name"},
    {30, "ReleaseDate", "Release date"},
    {35, "ReleaseTime", "Release time"},
    {37, "ExpirationDate", "Expiration date"},
    {38, "ExpirationTime", "Expiration time"},
    {40, "SpecialInstructions", "Special instructions"},
    {42, "ActionAdvised", "Action advised"},
    {45, "ReferenceService", "Reference service"},
    {47, "ReferenceDate", "Reference date"},
    {50, "ReferenceNumber", "Reference number"},
    {55, "DateCreated", "Date created"},
    {60, "TimeCreated", "Time created"},
    {62, "DigitalCreationDate", "Digital creation date"},
    {63, "DigitalCreationTime", "Digital creation time"},
    {65, "OriginatingProgram", "Originating program"},
    {70, "ProgramVersion", "Program version"},
    {75, "ObjectCycle", "Object cycle"},
    {80, "ByLine", "By-line"},
    {85, "ByLineTitle", "By-line title"},
    {90, "City", "City"},
    {92, "SubLocation", "Sub-location"},
    {95, "ProvinceState", "Province/State"},
    {100, "CountryCode", "Country/Primary location code"},
    {101, "CountryName", "Country/Primary location name"},
    {103, "OriginalTransmissionReference", "Original transmission reference"},
    {105, "Headline", "Headline"},
    {110, "Credit", "Credit"},
    {115, "Source", "Source"},
    {116, "CopyrightNotice", "Copyright notice"},
    {118, "Contact", "Contact"},
    {120, "Caption", "Caption/Abstract"},
    {122, "WriterEditor", "Writer/Editor"},
    {125, "RasterizedCaption", "Rasterized caption"},
    {130, "ImageType", "Image type"},
    {131, "ImageOrientation", "Image orientation"},
    {135, "LanguageIdentifier", "Language identifier"},
};

// The tags above, then every further tag that libexif's own table names, under libexif's name and
// title, in the first directory (main image, EXIF, GPS, interoperability) libexif names it in. The
// directory pointers are no tags of their own.
const std::vector<TExifTagInfo>& FullExifTagTable() {
  // A function-local static built by an immediately called lambda: C++ runs the initializer once,
  // on the first call, and other threads that call meanwhile wait for it. The vector is never
  // changed afterwards, so references, spans and element pointers taken from it stay valid;
  // growing it later would invalidate pointers that FindExifTag has already returned.
  static const std::vector<TExifTagInfo> table = [] {
    // The hand rows go in first, so known() sees them before any libexif row and libexif can only
    // add numbers and names they do not already cover.
    std::vector<TExifTagInfo> all(std::begin(kExifTags), std::end(kExifTags));
    // The order in which each libexif tag is tried. A name once added counts as known in every
    // directory, so a tag that libexif names the same way in IFD 0 and in the EXIF IFD gets one
    // row, under Image; a tag it names only in the GPS IFD gets a Gps row.
    const std::pair<ExifIfd, D> directories[] = {
        {EXIF_IFD_0, D::Image}, {EXIF_IFD_EXIF, D::Exif}, {EXIF_IFD_GPS, D::Gps}, {EXIF_IFD_INTEROPERABILITY, D::Interop}};
    // True when this directory already has a row for the number, or when any row in any directory
    // already uses the name. The number test is per directory because GPS and interoperability
    // reuse small numbers such as 0x0001; the name test keeps libexif from adding a name the table
    // already has, since the EXIF<name> variables are built from names.
    const auto known = [&all](D directory, std::uint16_t tag, const char* name) {
      return std::any_of(all.begin(), all.end(), [&](const TExifTagInfo& info) {
        return (info.Directory == directory && info.Tag == tag) || std::strcmp(info.Name, name) == 0;
      });
    };
    // Each index is one libexif row; if a tag number comes up again, known() finds the row it
    // already added, so no duplicate is pushed.
    for (unsigned n = 0; n < exif_tag_table_count(); ++n) {
      if (!exif_tag_table_get_name(n)) continue;  // the table's end mark
      const ExifTag tag = exif_tag_table_get_tag(n);
      // Every libexif row carrying one of these three numbers is skipped, so the hand rows
      // ExifIFDPointer, GPSInfoIFDPointer and InteroperabilityIFDPointer stay the only rows for
      // them.
      if (tag == EXIF_TAG_EXIF_IFD_POINTER || tag == EXIF_TAG_GPS_INFO_IFD_POINTER ||
          tag == EXIF_TAG_INTEROPERABILITY_IFD_POINTER)
        continue;
      // Tries the tag in each of the four directories; a tag gains rows in several directories
      // only when libexif gives it a different name in each.
      for (const auto& [ifd, directory] : directories) {
        // A null name means libexif lists no name for this tag in that directory, so no row is
        // added there.
        const char* name = exif_tag_get_name_in_ifd(tag, ifd);
        // ExifTag values are TIFF tag numbers and fit in 16 bits, so the cast keeps the number
        // that blocks store and that FindExifTag is asked for.
        if (!name || known(directory, static_cast<std::uint16_t>(tag), name)) continue;
        // A missing title falls back to the name, so Description is never null and callers can
        // print it without a check. Only the pointers are stored, not copies of the texts.
        const char* title = exif_tag_get_title_in_ifd(tag, ifd);
        all.push_back({directory, static_cast<std::uint16_t>(tag), name, title ? title : name});
      }
    }
    // Becomes the static's value; nothing modifies it afterwards.
    return all;
  }();
  return table;
}

}  // namespace

// The vector converts to a read-only span over its elements, valid for the program's life because
// the vector is a static that never changes.
std::span<const TExifTagInfo> ExifTagTable() { return FullExifTagTable(); }

// Linear scan with first match winning, so a hand row beats any libexif row for the same pair. The
// first call also builds the table. The returned pointer points into the static vector; the result
// is nullptr when neither source knows the pair.
const TExifTagInfo* FindExifTag(TExifDirectory directory, std::uint16_t tag) {
  for (const TExifTagInfo& info : FullExifTagTable())
    if (info.Directory == directory && info.Tag == tag) return &info;
  return nullptr;
}

// A span over the constant array in its stored, ascending order.
std::span<const TIptcDatasetInfo> IptcDatasetTable() { return kIptcDatasets; }

// Linear scan; datasets not in the list, such as 1 or 255, give nullptr.
const TIptcDatasetInfo* FindIptcDataset(std::uint8_t dataset) {
  for (const TIptcDatasetInfo& info : kIptcDatasets)
    if (info.Dataset == dataset) return &info;
  return nullptr;
}

}  // namespace ost
