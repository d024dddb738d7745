package vemo.Kalido;

import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import javax.imageio.IIOImage;
import javax.imageio.ImageIO;
import javax.imageio.ImageWriteParam;
import javax.imageio.ImageWriter;
import javax.imageio.stream.ImageOutputStream;

/**
 * JVM tests of {@link NativeHostServices}: the faces and records of a collage equal those the
 * {@code plexa} tool gives for the same photos, a photo tagged with EXIF orientation 6 is placed
 * upright, a HEIC photo is decoded. One case per run:
 * {@code java -Dplexa.tool=PLEXA -Dplexa.heifenc=HEIF_ENC vemo.Kalido.NativeHostTest CASE PHOTO_DIR WORK_DIR}.
 */
public final class NativeHostTest extends JvmCase {
    private static final int WIDTH = 1080;
    private static final int HEIGHT = 1920;
    private final File workDir;

    private NativeHostTest(File photoDir, File workDir) {
        super(photoDir, "messi5.jpg", "fruits.jpg", "orange.jpg", "baboon.jpg", "home.jpg", "butterfly.jpg");
        this.workDir = workDir;
    }

    public static void main(String[] args) throws Exception {
        NativeHostTest test = new NativeHostTest(new File(args[1]), new File(args[2]));
        switch (args[0]) {
            case "tool": test.sameAsTheTool(); break;
            case "orientation": test.exifOrientationSix(); break;
            case "heic": test.heic(); break;
            default: throw new IllegalArgumentException("unknown case " + args[0]);
        }
        test.finish(args[0]);
    }

    /** Native services that remember what the engine was told about each photo. */
    static final class Observed extends NativeHostServices {
        final Map<String, String> faces = Collections.synchronizedMap(new HashMap<>());

        Observed() {
            super(AndroidApiCalls.ARGB8888, WIDTH, HEIGHT);
        }

        @Override
        public Object[] FaceDetect(String path, int key, int width, int height) {
            Object[] found = super.FaceDetect(path, key, width, height);
            faces.put(path, width + "x" + height + " " + describeFaces(found));
            return found;
        }
    }

    static String describeFaces(Object[] faces) {
        StringBuilder text = new StringBuilder("[");
        for (Object face : faces == null ? new Object[0] : faces) {
            FaceRect r = (FaceRect) face;
            text.append(r.x).append(',').append(r.y).append(',').append(r.w).append(',').append(r.h).append(';');
        }
        return text.append(']').toString();
    }

    /** Makes a collage of {@code files}, each turned by its angle, and waits for answer 2. */
    private int collage(AndroidApiCalls api, String[] files, int[] angles, boolean prefetch) throws InterruptedException {
        CollageConfig config = new CollageConfig(files.length, WIDTH, HEIGHT, AndroidApiCalls.ARGB8888);
        config.m_bEnableFaceDetection = true;
        if (prefetch && api instanceof NativeHostServices) {
            ((NativeHostServices) api).prefetch(files, angles, true);
        }
        int handle = KalidoEngineLib.CreateCollage(api, config, files, 0, angles);
        check(handle != 0 && api.awaitNextResponse(TIMEOUT_MS) == 2, "the collage is made");
        return handle;
    }

    private void end(AndroidApiCalls api, int handle) throws InterruptedException {
        check(KalidoEngineLib.DoDeInit(handle) && api.awaitNextResponse(TIMEOUT_MS) == 3, "the collage ends");
    }

    /** Per photo path: "cell x,y,w,h roi x,y,w,h key K", as the engine sent the records. */
    private static Map<String, String> records(AndroidApiCalls api) {
        Map<String, String> byPath = new HashMap<>();
        ImageROIInfo records = api.placements();
        for (int i = 0; records != null && i < records.count(); i++) {
            int[] v = records.get(i).values;
            byPath.put(records.get(i).path, String.format("cell %d,%d,%d,%d roi %d,%d,%d,%d key %d", v[0], v[1], v[2],
                                                          v[3], v[4], v[5], v[6], v[7], v[9]));
        }
        return byPath;
    }

    private static String rect(String object) {
        Matcher m = Pattern.compile("\"x\":(-?\\d+),\"y\":(-?\\d+),\"width\":(\\d+),\"height\":(\\d+)").matcher(object);
        return m.find() ? m.group(1) + "," + m.group(2) + "," + m.group(3) + "," + m.group(4) : "?";
    }

    private static String field(String photo, String name, String pattern) {
        Matcher m = Pattern.compile("\"" + name + "\":" + pattern).matcher(photo);
        return m.find() ? m.group(1) : "?";
    }

    /** Runs {@code plexa create FILES... --layout grid --json} (the Java configuration's default layout) and reads its records and detected faces per path. */
    private void runTool(String[] files, Map<String, String> records, Map<String, String> faces) throws Exception {
        List<String> command = new ArrayList<>(Arrays.asList(System.getProperty("plexa.tool"), "create"));
        command.addAll(Arrays.asList(files));
        command.addAll(Arrays.asList("-o", new File(workDir, "tool.jpg").getPath(), "--size", WIDTH + "x" + HEIGHT,
                                     "--layout", "grid", "--json", "-q"));
        Process tool = new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.INHERIT).start();
        String json = readAll(tool.getInputStream());
        check(tool.waitFor() == 0, "plexa create succeeds");
        String[] photos = json.split("\\{\"index\":");
        for (int i = 1; i < photos.length; i++) {
            String photo = photos[i];
            String path = field(photo, "path", "\"([^\"]*)\"");
            String cell = rect(photo.substring(photo.indexOf("\"cell\":")));
            String roi = rect(photo.substring(photo.indexOf("\"roi\":")));
            records.put(path, "cell " + cell + " roi " + roi + " key " + field(photo, "key", "(\\d+)"));
            String image = photo.substring(photo.indexOf("\"image\":"));
            StringBuilder found = new StringBuilder("[");
            String detected = photo.substring(photo.indexOf("\"detected_faces\":"));
            detected = detected.substring(0, detected.indexOf(']') + 1);
            for (String face : detected.split("\\},?")) {
                if (face.contains("\"x\"")) {
                    found.append(rect(face)).append(';');
                }
            }
            faces.put(path, field(image, "width", "(\\d+)") + "x" + field(image, "height", "(\\d+)") + " "
                            + found.append(']'));
        }
    }

    private static String readAll(InputStream in) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        in.transferTo(out);
        return out.toString(StandardCharsets.UTF_8);
    }

    private String[] absolutePhotos(int count) {
        String[] paths = photos(count);
        for (int i = 0; i < count; i++) {
            paths[i] = new File(paths[i]).getAbsolutePath();
        }
        return paths;
    }

    private static String[] reversed(String[] files) {
        String[] out = files.clone();
        Collections.reverse(Arrays.asList(out));
        return out;
    }

    /**
     * The tool hands the engine its photos in the order given and the bridge reverses the Java
     * host's, so the Java host lists them the other way round to ask for the same collage.
     */
    private void sameAsTheTool() throws Exception {
        String[] files = absolutePhotos(6);
        Map<String, String> toolRecords = new HashMap<>();
        Map<String, String> toolFaces = new HashMap<>();
        runTool(files, toolRecords, toolFaces);
        check(toolFaces.values().stream().anyMatch(f -> !f.endsWith("[]")), "the tool finds faces in the photos");
        for (boolean prefetch : new boolean[] {true, false}) {
            String how = prefetch ? "with the prefetch" : "without it";
            try (Observed host = new Observed()) {
                int handle = collage(host, reversed(files), new int[files.length], prefetch);
                check(records(host).equals(toolRecords),
                      "the records equal the tool's " + how + ": " + records(host) + " vs " + toolRecords);
                check(host.faces.equals(toolFaces), "the faces equal the tool's " + how + ": " + host.faces
                                                    + " vs " + toolFaces);
                end(host, handle);
            }
        }
    }

    /** The bytes of a JPEG with an APP1 Exif segment saying orientation 6 put right after its SOI. */
    private static byte[] withOrientationSix(byte[] jpeg) {
        byte[] tiff = {
            'M', 'M', 0, 42, 0, 0, 0, 8,           // big-endian TIFF header, first IFD at 8
            0, 1,                                  // one entry
            0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0,   // Orientation, SHORT, 1 value: 6
            0, 0, 0, 0,                            // no next IFD
        };
        byte[] header = {'E', 'x', 'i', 'f', 0, 0};
        int length = 2 + header.length + tiff.length;
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        out.write(jpeg, 0, 2);
        out.write(0xFF);
        out.write(0xE1);
        out.write(length >> 8);
        out.write(length & 0xFF);
        out.write(header, 0, header.length);
        out.write(tiff, 0, tiff.length);
        out.write(jpeg, 2, jpeg.length - 2);
        return out.toByteArray();
    }

    /**
     * A photo tagged with orientation 6 comes out exactly as the untagged photo turned 90 degrees
     * clockwise by the request: same records, same faces, same canvas.
     */
    private void exifOrientationSix() throws Exception {
        String[] files = absolutePhotos(3);
        files[0] = sideways(files[0]).toString();
        Path tagged = new File(workDir, "tagged.jpg").toPath();
        Files.write(tagged, withOrientationSix(Files.readAllBytes(new File(files[0]).toPath())));
        String[] taggedFiles = {tagged.toString(), files[1], files[2]};
        try (Observed exif = new Observed(); Observed turned = new Observed()) {
            int first = collage(exif, taggedFiles, new int[3], true);
            check(exif.GetOrientation(tagged.toString(), 0) == 90, "orientation 6 is read as 90 degrees");
            int second = collage(turned, files, new int[] {90, 0, 0}, true);
            Map<String, String> exifRecords = records(exif);
            String taggedRecord = exifRecords.remove(tagged.toString());
            Map<String, String> turnedRecords = records(turned);
            check(taggedRecord != null && taggedRecord.equals(turnedRecords.remove(files[0])),
                  "the tagged photo is placed as the turned one");
            check(exifRecords.equals(turnedRecords), "the other photos are placed alike");
            String messi = turned.faces.get(files[0]);
            check(messi != null && messi.startsWith("548x342 ") && !messi.endsWith("[]"),
                  "the turned photo is searched upright (548 x 342) and its face found: " + messi);
            check(messi != null && messi.equals(exif.faces.get(tagged.toString())), "the tagged photo's faces match");
            check(Arrays.equals(canvasBytes(exif), canvasBytes(turned)), "both canvases are the same");
            end(exif, first);
            end(turned, second);
        }
    }

    /** The photo at {@code path} as a phone stores an upright shot: turned a quarter counter-clockwise. */
    private Path sideways(String path) throws IOException {
        BufferedImage upright = ImageIO.read(new File(path));
        int w = upright.getWidth();
        int h = upright.getHeight();
        BufferedImage turned = new BufferedImage(h, w, BufferedImage.TYPE_INT_RGB);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                turned.setRGB(y, w - 1 - x, upright.getRGB(x, y));
            }
        }
        File out = new File(workDir, "sideways.jpg");
        ImageWriter writer = ImageIO.getImageWritersByFormatName("jpg").next();
        ImageWriteParam quality = writer.getDefaultWriteParam();
        quality.setCompressionMode(ImageWriteParam.MODE_EXPLICIT);
        quality.setCompressionQuality(0.98f);   // keeps the small face findable
        try (ImageOutputStream stream = ImageIO.createImageOutputStream(out)) {
            writer.setOutput(stream);
            writer.write(null, new IIOImage(turned, null, null), quality);
        } finally {
            writer.dispose();
        }
        return out.toPath();
    }

    private static byte[] canvasBytes(AndroidApiCalls api) {
        java.nio.ByteBuffer canvas = api.canvas().GetBuffer().duplicate();
        byte[] bytes = new byte[canvas.remaining()];
        canvas.get(bytes);
        return bytes;
    }

    /** A HEIC photo, which ImageIO cannot read, is decoded by the native services. */
    private void heic() throws Exception {
        String[] files = absolutePhotos(2);
        File heic = new File(workDir, "fruits.heic");
        Process encode = new ProcessBuilder(System.getProperty("plexa.heifenc"), "-q", "90", "-o", heic.getPath(),
                                            files[1]).redirectErrorStream(true).start();
        readAll(encode.getInputStream());
        check(encode.waitFor() == 0 && heic.length() > 0, "heif-enc wrote the HEIC photo");
        String[] withHeic = {files[0], heic.getPath()};
        try (Observed host = new Observed()) {
            int handle = collage(host, withHeic, new int[2], true);
            check(records(host).containsKey(heic.getPath()), "the HEIC photo is placed");
            String seen = host.faces.get(heic.getPath());
            check(seen != null && seen.startsWith("512x480 "), "the HEIC photo is decoded at its size: " + seen);
            end(host, handle);
        }
        AndroidApiCalls plain = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
        CollageConfig config = new CollageConfig(2, WIDTH, HEIGHT, AndroidApiCalls.ARGB8888);
        int handle = KalidoEngineLib.CreateCollage(plain, config, withHeic, 0, new int[2]);
        check(handle != 0 && plain.awaitNextResponse(TIMEOUT_MS) == 6, "the plain-Java host cannot decode it");
        end(plain, handle);
    }
}
