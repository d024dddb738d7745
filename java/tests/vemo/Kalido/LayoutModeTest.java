package vemo.Kalido;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * The layout mode through the bridge: {@code java vemo.Kalido.LayoutModeTest PHOTO_DIR}. A
 * configuration whose layoutMode is 1 gets the face-aware layout, and the collage it saves says
 * so; one with layoutMode 0, or a host class without the field, gets the grid; any other mode is
 * refused. Prints "PASS layout" when every fact holds.
 */
public final class LayoutModeTest extends JvmCase {
    /** A host configuration class written before the layout mode existed. */
    public static final class OlderConfig {
        public int m_nImages = 3;
        public int m_collageWidth = 540;
        public int m_collageHeight = 960;
        public int pixelFormat = AndroidApiCalls.ARGB8888;
        public boolean m_bEnableBlending = true;
        public boolean m_bEnableFaceDetection = true;
        public boolean m_bRandomPlacementEnabled;
    }

    private static final String FIELD_TAG = "LAYOUT_MODE";
    private final Path workDir;

    private LayoutModeTest(File photoDir) throws Exception {
        super(photoDir, "messi5.jpg", "fruits.jpg", "building.jpg");
        this.workDir = Files.createTempDirectory("plexa-layout-mode");
    }

    public static void main(String[] args) throws Exception {
        LayoutModeTest test = new LayoutModeTest(new File(args[0]));
        test.run();
        test.finish("layout");
    }

    private static CollageConfig withMode(int mode) {
        CollageConfig config = new CollageConfig(3, 540, 960, AndroidApiCalls.ARGB8888);
        config.m_bEnableFaceDetection = true;
        config.layoutMode = mode;
        return config;
    }

    /** The collage-info block saved for a collage made with {@code config}, as text; null when refused. */
    private String savedBlock(Object config, String name) throws Exception {
        AndroidApiCalls api = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
        int handle = KalidoEngineLib.CreateCollage(api, config, photos(3), 0, new int[3]);
        check(handle != 0, name + ": create returns a handle");
        if (handle == 0) {
            return null;
        }
        check(api.awaitNextResponse(TIMEOUT_MS) == 2, name + ": create is answered with 2");
        Path saved = workDir.resolve(name + ".bin");
        Files.write(saved, new byte[] {1, 2, 3, 4});
        check(KalidoEngineLib.DumpROI(handle, saved.toString()), name + ": DumpROI is posted");
        check(api.awaitNextResponse(TIMEOUT_MS) == 14, name + ": DumpROI is answered with 14");
        check(KalidoEngineLib.DoDeInit(handle), name + ": DoDeInit is accepted");
        check(api.awaitNextResponse(TIMEOUT_MS) == 3, name + ": DoDeInit is answered with 3");
        String block = new String(Files.readAllBytes(saved), StandardCharsets.ISO_8859_1);
        Files.delete(saved);
        return block;
    }

    private void run() throws Exception {
        String faces = savedBlock(withMode(1), "faces");
        check(faces != null && faces.contains(FIELD_TAG + " \u0001\u0000\u0000\u0000 "),
              "a face-aware collage saves its mode");
        String grid = savedBlock(withMode(0), "grid");
        check(grid != null && !grid.contains(FIELD_TAG), "a grid collage saves the block without a mode");
        String older = savedBlock(new OlderConfig(), "older");
        check(older != null && !older.contains(FIELD_TAG), "a host class without layoutMode gets the grid");

        AndroidApiCalls api = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
        check(KalidoEngineLib.CreateCollage(api, withMode(2), photos(3), 0, new int[3]) == 0,
              "layout mode 2 is refused");
        check(api.responses().isEmpty(), "the refused request is never answered");
        Files.delete(workDir);
    }
}
