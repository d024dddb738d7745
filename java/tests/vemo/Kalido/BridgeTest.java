package vemo.Kalido;

import java.io.File;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;

/**
 * JVM tests of libPlexa.so driven through the vemo.Kalido host classes, one case per run:
 * {@code java vemo.Kalido.BridgeTest CASE PHOTO_DIR WORK_DIR}. Exits 0 when the case holds.
 */
public final class BridgeTest extends JvmCase {
    private final File workDir;

    private BridgeTest(File photoDir, File workDir) {
        super(photoDir, "messi5.jpg", "fruits.jpg", "building.jpg", "butterfly.jpg");
        this.workDir = workDir;
    }

    public static void main(String[] args) throws Exception {
        BridgeTest test = new BridgeTest(new File(args[1]), new File(args[2]));
        switch (args[0]) {
            case "create": test.create(); break;
            case "edits": test.edits(); break;
            case "saveload": test.saveAndLoad(); break;
            case "badconfig": test.badConfig(); break;
            case "yuv": test.yuvHasNoCanvas(); break;
            case "handles": test.staleHandles(); break;
            default: throw new IllegalArgumentException("unknown case " + args[0]);
        }
        test.finish(args[0]);
    }

    /** Creates a collage and waits for its first answer; returns the handle. */
    private int createCollage(AndroidApiCalls api, int images, int format, String[] files) throws InterruptedException {
        CollageConfig config = new CollageConfig(images, 540, 960, format);
        int handle = KalidoEngineLib.CreateCollage(api, config, files, 0, new int[files.length]);
        check(handle != 0, "create returns a handle");
        return handle;
    }

    private int next(AndroidApiCalls api) throws InterruptedException {
        return api.awaitNextResponse(TIMEOUT_MS);
    }

    private void deInit(AndroidApiCalls api, int handle) throws InterruptedException {
        check(KalidoEngineLib.DoDeInit(handle), "DoDeInit is accepted");
        check(next(api) == 3, "DoDeInit is answered with 3");
        check(!KalidoEngineLib.SwapROI(handle, 0, 0, 1), "the handle is stale after de-init");
    }

    private void checkRecords(AndroidApiCalls api, String[] files, int shown) {
        checkRecords(api, files, shown, true);
    }

    /** Records of a loaded collage carry key -1 until its photos are decoded again. */
    private void checkRecords(AndroidApiCalls api, String[] files, int shown, boolean decoded) {
        ImageROIInfo records = api.placements();
        check(records != null && records.count() == shown, "one placement record per shown photo");
        if (records == null) {
            return;
        }
        List<String> paths = Arrays.asList(files);
        long cellArea = 0;
        for (int i = 0; i < records.count(); i++) {
            ImageROIInfo.Record r = records.get(i);
            check(paths.contains(r.path), "record " + i + " names an input photo");
            check(r.values[2] > 0 && r.values[3] > 0, "record " + i + " has a cell");
            check(r.values[0] >= 0 && r.values[1] >= 0 && r.values[0] + r.values[2] <= 540
                  && r.values[1] + r.values[3] <= 960, "record " + i + " cell lies on the canvas");
            check(r.values[6] > 0 && r.values[7] > 0, "record " + i + " has a region of interest");
            check(r.values[8] == i, "record " + i + " carries its position");
            check(decoded ? r.values[9] > 0 : r.values[9] == -1, "record " + i + " carries its buffer key");
            cellArea += (long) r.values[2] * r.values[3];
            NativeBuffer photo = decoded ? api.decoded(r.values[9]) : null;
            if (photo != null) {
                check(r.values[4] >= 0 && r.values[5] >= 0 && r.values[4] + r.values[6] <= photo.getBufferWidth()
                      && r.values[5] + r.values[7] <= photo.getBufferHeight(),
                      "record " + i + " region lies inside the photo of its key");
            }
        }
        // The cells tile the canvas but for one-pixel seams and blending overlaps.
        check(cellArea >= 540L * 960 * 95 / 100, "the cells cover the canvas");
    }

    private void checkCanvasFilled(AndroidApiCalls api) {
        Savedbuffer canvas = api.canvas();
        check(canvas != null, "the engine created a canvas");
        if (canvas == null) {
            return;
        }
        ByteBuffer bytes = canvas.GetBuffer();
        int nonZero = 0;
        for (int i = 0; i < bytes.capacity(); i += 97) {
            if (bytes.get(i) != 0) {
                nonZero++;
            }
        }
        check(nonZero > bytes.capacity() / 97 / 2, "the canvas is drawn");
    }

    private void create() throws Exception {
        for (int format : new int[] {AndroidApiCalls.ARGB8888, AndroidApiCalls.RGB565}) {
            AndroidApiCalls api = new AndroidApiCalls(format);
            String[] files = photos(3);
            int handle = createCollage(api, 3, format, files);
            check(next(api) == 2, "create is answered with 2 (format " + format + ")");
            checkRecords(api, files, 3);
            checkCanvasFilled(api);
            ImageROIInfo records = api.placements();
            check(records != null && records.getPixelFormat() == (format == AndroidApiCalls.RGB565 ? 0 : 1),
                  "records carry the canvas format");
            check(KalidoEngineLib.SetBlendingEnabled(handle, 0) == 1, "blending can be switched");
            deInit(api, handle);
        }
    }

    private void edits() throws Exception {
        AndroidApiCalls api = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
        String[] files = photos(3);
        int handle = createCollage(api, 3, AndroidApiCalls.ARGB8888, files);
        check(next(api) == 2, "create is answered with 2");
        check(KalidoEngineLib.SwapROI(handle, 0, 0, 2), "swap is posted");
        check(next(api) == 8, "swap is answered with 8");
        checkRecords(api, files, 3);
        check(KalidoEngineLib.TranslateRoiAndRecreateCollage(handle, 0, 1, 5, -5), "translate is posted");
        check(next(api) == 9, "translate is answered with 9");
        check(KalidoEngineLib.ResizeRoiAndRecreateCollage(handle, 0, 1, 25), "resize is posted");
        check(next(api) == 10, "resize is answered with 10");
        String replacement = photo(3);
        check(KalidoEngineLib.ReplaceROI(handle, 0, 0, replacement), "replace is posted");
        check(next(api) == 11, "replace is answered with 11");
        check(KalidoEngineLib.ReplaceROI(handle, 0, 0, new File(workDir, "missing.jpg").getPath()),
              "replace with a missing photo is posted");
        check(next(api) == 16, "a replace that cannot decode is answered with 16");
        check(!KalidoEngineLib.SwapROI(handle, 0, -1, 0), "a negative swap index is refused at once");
        deInit(api, handle);
    }

    private void saveAndLoad() throws Exception {
        AndroidApiCalls api = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
        String[] files = photos(3);
        int handle = createCollage(api, 3, AndroidApiCalls.ARGB8888, files);
        check(next(api) == 2, "create is answered with 2");
        Path saved = new File(workDir, "saved-collage.bin").toPath();
        Files.write(saved, new byte[] {1, 2, 3, 4});
        check(KalidoEngineLib.DumpROI(handle, saved.toString()), "DumpROI is posted");
        check(next(api) == 14, "DumpROI is answered with 14");
        deInit(api, handle);
        check(Files.size(saved) > 4, "the collage description was appended");

        AndroidApiCalls loader = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
        int loaded = KalidoEngineLib.LoadCollage(loader, saved.toString());
        check(loaded != 0 && loaded != handle, "LoadCollage returns a new handle");
        check(next(loader) == 15, "LoadCollage is answered with 15");
        checkRecords(loader, files, 3, false);
        check(loader.canvas() != null, "a loaded collage gets a canvas");
        deInit(loader, loaded);

        AndroidApiCalls roiOnly = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
        int described = KalidoEngineLib.LoadCollageROI(roiOnly, saved.toString());
        check(described != 0, "LoadCollageROI returns a handle");
        check(next(roiOnly) == 18, "LoadCollageROI is answered with 18");
        check(KalidoEngineLib.DecodeImages(described), "DecodeImages is posted");
        check(next(roiOnly) == 17, "DecodeImages is answered with 17");
        checkRecords(roiOnly, files, 3);
        check(roiOnly.decodeCount() == 3, "every photo was decoded again");
        deInit(roiOnly, described);

        check(KalidoEngineLib.LoadCollage(new AndroidApiCalls(1), "") == 0, "an empty path is refused");
    }

    private void badConfig() throws Exception {
        AndroidApiCalls api = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
        String[] files = photos(3);
        CollageConfig one = new CollageConfig(1, 540, 960, 1);
        check(KalidoEngineLib.CreateCollage(api, one, files, 0, new int[3]) == 0, "one image is refused");
        CollageConfig format = new CollageConfig(3, 540, 960, 3);
        check(KalidoEngineLib.CreateCollage(api, format, files, 0, new int[3]) == 0, "format 3 is refused");
        CollageConfig width = new CollageConfig(3, 0, 960, 1);
        check(KalidoEngineLib.CreateCollage(api, width, files, 0, new int[3]) == 0, "width 0 is refused");
        check(KalidoEngineLib.CreateCollage(api, new Object(), files, 0, new int[3]) == 0,
              "a configuration without the fields is refused");
        String[] withNull = {files[0], null, files[2]};
        check(KalidoEngineLib.CreateCollage(api, new CollageConfig(3, 540, 960, 1), withNull, 0, new int[3]) == 0,
              "a null file is refused");
        check(KalidoEngineLib.CreateCollage(null, new CollageConfig(3, 540, 960, 1), files, 0, new int[3]) == 0,
              "a request without a service object is refused");
        check(KalidoEngineLib.LoadCollage(null, files[0]) == 0, "a load without a service object is refused");
        check(api.responses().isEmpty(), "refused requests are never answered");
    }

    private void yuvHasNoCanvas() throws Exception {
        AndroidApiCalls api = new AndroidApiCalls(AndroidApiCalls.YUV420P);
        String[] files = photos(2);
        int handle = KalidoEngineLib.CreateCollage(api, new CollageConfig(2, 540, 960, 2), files, 0, null);
        check(handle != 0, "a YUV420P request is accepted (null angle array: rotation 0)");
        check(next(api) == 6, "without a canvas for YUV420P the create is answered with 6");
        deInit(api, handle);
    }

    private void staleHandles() throws Exception {
        check(!KalidoEngineLib.DoDeInit(0), "DoDeInit(0) is false");
        check(!KalidoEngineLib.SwapROI(424242, 0, 0, 1), "an unknown handle is refused");
        check(KalidoEngineLib.SetBlendingEnabled(424242, 1) == -1, "SetBlendingEnabled refuses an unknown handle");
        check(!KalidoEngineLib.DecodeImages(-7), "DecodeImages refuses an unknown handle");
        AndroidApiCalls api = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
        String[] files = photos(2);
        int handle = KalidoEngineLib.CreateCollage(api, new CollageConfig(2, 540, 960, 1), files, 0, new int[] {90});
        check(next(api) == 2, "a short angle array still makes a collage");
        deInit(api, handle);
        check(!KalidoEngineLib.DoDeInit(handle), "a second DoDeInit is refused");
        int again = KalidoEngineLib.CreateCollage(api, new CollageConfig(2, 540, 960, 1), files, 0, new int[2]);
        check(again != handle, "handle ids are never reused");
        check(next(api) == 2, "the next collage is answered with 2");
        deInit(api, again);
    }

}
