// A list of images of one size picked by name from the named image service: tool bars, menus and
// notification hints name the pictures they show, and the list renders each name at its size,
// centred on black, keeping one cell per name. Disabled images are drawn desaturated and half
// transparent. The widget layer turns the cells into its own icons.
//
// Threads: main thread only, like the image service it reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editing/ImageListInt.h"
#include "imaging/Bitmap32Int.h"
#include "platform/Interface.h"

namespace ost {

class ISubImageList : public IInterface {
  OST_INTERFACE(IInterface, "{587EB525-02CA-498E-BEC9-50BCA5F669B1}")
  // Adds the name and its rendered image; answers its index.
  virtual std::int32_t AddName(const std::string& name) = 0;
  // Inserts the name and its rendered image at Index (clamped to the list).
  virtual void InsertName(std::int32_t index, const std::string& name) = 0;
  // Deletes the name and its image; an index outside the list is ignored.
  virtual void DeleteName(std::int32_t index) = 0;
  // Moves the name and its image.
  virtual void MoveName(std::int32_t curIndex, std::int32_t newIndex) = 0;
  // Without regard to case; -1 when absent.
  virtual std::int32_t IndexOfName(const std::string& name) = 0;
  // Replaces the name at Index and renders its image anew.
  virtual void SetName(std::int32_t index, const std::string& name) = 0;
  // Renders the images of the names that have none yet (all of them after the names were replaced).
  virtual void UpdateImages() = 0;
  virtual std::int32_t GetNameCount() = 0;
  virtual Ref<IImageList> GetImageProvider() = 0;
  virtual void SetImageProvider(const Ref<IImageList>& provider) = 0;
};

class TSubImageList : public Implements<TInterfacedObject, ISubImageList> {
  OST_CLASS(TSubImageList, TInterfacedObject)

 public:
  // Takes the image service registered for IBaseImageList (none when there is no such service).
  TSubImageList();
  // The size of every cell; changing it renders every image anew.
  void SetSize(std::int32_t width, std::int32_t height);
  std::int32_t GetWidth() const { return width_; }
  std::int32_t GetHeight() const { return height_; }

  // Whether disabled draws look disabled (True after creation).
  bool DrawDisabled = true;
  // The list changed (names or images).
  std::function<void()> OnChange;

  // Replaces every name at once and renders their images.
  void SetNames(const std::vector<std::string>& names);
  const std::vector<std::string>& GetNames() const { return names_; }
  // The cell of a name's index (Width x Height, black where the image leaves room); nil outside.
  Ref<IBitmap32> GetImage(std::int32_t index) const;
  std::int32_t GetImageCount() const { return static_cast<std::int32_t>(images_.size()); }

  // Draws the image of the name at Index scaled into Width x Height and centred at (X, Y), blended
  // over what Target shows; a disabled one desaturated and at half opacity. Without a provider
  // nothing; an index outside the names draws the index number.
  virtual void DrawImageCentered(std::int32_t index, const Ref<IBitmap32>& target, std::int32_t x, std::int32_t y,
                                 std::int32_t height, std::int32_t width, bool enabled);

  // --- ISubImageList ---
  std::int32_t AddName(const std::string& name) override;
  void InsertName(std::int32_t index, const std::string& name) override;
  void DeleteName(std::int32_t index) override;
  void MoveName(std::int32_t curIndex, std::int32_t newIndex) override;
  std::int32_t IndexOfName(const std::string& name) override;
  void SetName(std::int32_t index, const std::string& name) override;
  void UpdateImages() override;
  std::int32_t GetNameCount() override { return static_cast<std::int32_t>(names_.size()); }
  Ref<IImageList> GetImageProvider() override { return provider_; }
  void SetImageProvider(const Ref<IImageList>& provider) override;

 protected:
  // A Width x Height cell, black, with the named image scaled to fit and centred on it. Raises what
  // the drawing raises.
  virtual Ref<IBitmap32> RenderNamedImage(const std::string& name, std::int32_t width, std::int32_t height);

 private:
  // The cell of a name; a name that fails to render gets a black cell, so that every later name
  // keeps its own image.
  Ref<IBitmap32> RenderCell(const std::string& name);
  void Changed();

  Ref<IImageList> provider_;
  std::vector<std::string> names_;
  std::vector<Ref<IBitmap32>> images_;
  std::int32_t width_ = 16;
  std::int32_t height_ = 16;
};

}  // namespace ost
