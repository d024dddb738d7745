package vemo.Kalido;

import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.locks.Condition;
import java.util.concurrent.locks.ReentrantLock;
import javax.imageio.ImageIO;

/**
 * The plain-Java host services the engine calls back: decoding photos with javax.imageio into direct
 * memory in the collage's pixel format, faces and orientations from tables the caller supplies, and
 * the response codes, which are recorded so that a caller can wait for one. It suits tests and hosts
 * that bring their own decoder and face detector; {@link NativeHostServices} extends it with the
 * project's native decoders, orientation and face search. The responses, the canvas and the
 * placement records are handled here for both. Engine callbacks arrive on the engine's worker
 * thread; everything here is safe to call from any thread.
 */
public class AndroidApiCalls {
    /** Host pixel formats as the configuration names them. */
    public static final int RGB565 = 0;
    public static final int ARGB8888 = 1;
    public static final int YUV420P = 2;

    private final int pixelFormat;
    private final ReentrantLock lock = new ReentrantLock();
    private final Condition changed = lock.newCondition();
    private final Map<String, FaceRect[]> faces = new HashMap<>();
    private final Map<String, Integer> orientations = new HashMap<>();
    private final Map<Integer, NativeBuffer> decoded = new HashMap<>();
    private final Map<String, NativeBuffer> latestByPath = new HashMap<>();
    private final List<Integer> responses = new ArrayList<>();
    private final List<String> decodedPaths = new ArrayList<>();
    private Savedbuffer canvas;
    private ImageROIInfo placements;
    private int nextKey = 1;
    private int taken;

    public AndroidApiCalls(int pixelFormat) {
        this.pixelFormat = pixelFormat;
    }

    /**
     * Faces FaceDetect reports for {@code path}, in pixels of the photo as the engine holds it
     * (decoded and turned upright); null makes it report null. For this plain-Java host only, which
     * detects no faces itself: a host with its own detector passes its results here, and
     * {@link NativeHostServices} finds them with the native face search instead.
     */
    public void setFaces(String path, FaceRect[] rects) {
        lock.lock();
        try {
            faces.put(path, rects);
        } finally {
            lock.unlock();
        }
    }

    /**
     * The clockwise turn in degrees that GetOrientation reports for {@code path} (0 when none is set).
     * For this plain-Java host only, which reads no EXIF or HEIF orientation itself;
     * {@link NativeHostServices} reads it from the file.
     */
    public void setOrientation(String path, int degrees) {
        lock.lock();
        try {
            orientations.put(path, degrees);
        } finally {
            lock.unlock();
        }
    }

    // ---- services the engine calls -------------------------------------------------------

    public NativeBuffer DecodeFile(String path) {
        BufferedImage image;
        try {
            image = ImageIO.read(new File(path));
        } catch (IOException e) {
            return null;
        }
        if (image == null) {
            return null;
        }
        ByteBuffer pixels = PixelPacker.pack(image, pixelFormat);
        lock.lock();
        try {
            return keepDecoded(path, new NativeBuffer(pixels, nextKey++, image.getWidth(), image.getHeight()));
        } finally {
            lock.unlock();
        }
    }

    /** Records a photo decoded for the collage under its key; returns it. */
    protected final NativeBuffer keepDecoded(String path, NativeBuffer buffer) {
        lock.lock();
        try {
            decoded.put(buffer.getBufferKey(), buffer);
            latestByPath.put(path, buffer);
            decodedPaths.add(path);
            return buffer;
        } finally {
            lock.unlock();
        }
    }

    /** Forgets every decoded photo, whose memory may no longer be read. */
    protected final void forgetDecoded() {
        lock.lock();
        try {
            decoded.clear();
            latestByPath.clear();
        } finally {
            lock.unlock();
        }
    }

    /** The photo decoded last from {@code path}, or null. */
    protected final NativeBuffer lastDecoded(String path) {
        lock.lock();
        try {
            return latestByPath.get(path);
        } finally {
            lock.unlock();
        }
    }

    /**
     * The faces of the photo the engine holds under {@code key}, now {@code width} x {@code height}
     * pixels (turned upright in place after the decode). The engine asks this; the plain-Java host
     * answers what {@link #FaceDetect(String)} reports.
     */
    public Object[] FaceDetect(String path, int key, int width, int height) {
        return FaceDetect(path);
    }

    public Object[] FaceDetect(String path) {
        lock.lock();
        try {
            return faces.containsKey(path) ? faces.get(path) : new Object[0];
        } finally {
            lock.unlock();
        }
    }

    public int GetOrientation(String path, int key) {
        lock.lock();
        try {
            return orientations.getOrDefault(path, 0);
        } finally {
            lock.unlock();
        }
    }

    public boolean response(int code) {
        lock.lock();
        try {
            responses.add(code);
            changed.signalAll();
            return true;
        } finally {
            lock.unlock();
        }
    }

    void keepCanvas(Savedbuffer buffer) {
        lock.lock();
        try {
            canvas = buffer;
        } finally {
            lock.unlock();
        }
    }

    void receivePlacements(ImageROIInfo info) {
        lock.lock();
        try {
            placements = info;
        } finally {
            lock.unlock();
        }
    }

    // ---- what a caller reads back ------------------------------------------------------------

    /**
     * Waits until the engine has answered at least {@code count} responses in all and returns the
     * newest, or -1 when none arrives within the timeout.
     */
    public int awaitResponse(int count, long timeoutMillis) throws InterruptedException {
        long deadline = System.nanoTime() + TimeUnit.MILLISECONDS.toNanos(timeoutMillis);
        lock.lock();
        try {
            while (responses.size() < count) {
                long left = deadline - System.nanoTime();
                if (left <= 0) {
                    return -1;
                }
                changed.awaitNanos(left);
            }
            return responses.get(count - 1);
        } finally {
            lock.unlock();
        }
    }

    /**
     * Waits for the next response not yet taken by an earlier call, so an answer that arrives before
     * the caller starts waiting is never missed; returns it, or -1 after the timeout.
     */
    public int awaitNextResponse(long timeoutMillis) throws InterruptedException {
        int code = awaitResponse(taken + 1, timeoutMillis);
        if (code != -1) {
            taken++;
        }
        return code;
    }

    public List<Integer> responses() {
        lock.lock();
        try {
            return new ArrayList<>(responses);
        } finally {
            lock.unlock();
        }
    }

    public Savedbuffer canvas() {
        lock.lock();
        try {
            return canvas;
        } finally {
            lock.unlock();
        }
    }

    public ImageROIInfo placements() {
        lock.lock();
        try {
            return placements;
        } finally {
            lock.unlock();
        }
    }

    /** The photo decoded under {@code key}, or null. */
    public NativeBuffer decoded(int key) {
        lock.lock();
        try {
            return decoded.get(key);
        } finally {
            lock.unlock();
        }
    }

    public int decodeCount() {
        lock.lock();
        try {
            return decodedPaths.size();
        } finally {
            lock.unlock();
        }
    }

    /** Forgets every decoded photo and the canvas: the end of a collage. */
    public void releaseAll() {
        forgetDecoded();
        lock.lock();
        try {
            canvas = null;
        } finally {
            lock.unlock();
        }
    }

    public int pixelFormat() {
        return pixelFormat;
    }

    /** Packs a decoded image into direct memory in one of the three engine layouts. */
    static final class PixelPacker {
        private PixelPacker() {}

        static ByteBuffer pack(BufferedImage image, int format) {
            int w = image.getWidth();
            int h = image.getHeight();
            int[] argb = image.getRGB(0, 0, w, h, null, 0, w);
            switch (format) {
                case RGB565:
                    return packRgb565(argb);
                case YUV420P:
                    return packI420(argb, w, h);
                default:
                    return packRgba(argb);
            }
        }

        /** 16-bit little-endian pixels, red in bits 15-11, green 10-5, blue 4-0. */
        private static ByteBuffer packRgb565(int[] argb) {
            ByteBuffer out = ByteBuffer.allocateDirect(argb.length * 2).order(ByteOrder.LITTLE_ENDIAN);
            for (int p : argb) {
                int r = (p >> 16) & 0xFF;
                int g = (p >> 8) & 0xFF;
                int b = p & 0xFF;
                out.putShort((short) (((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)));
            }
            return out;
        }

        /** Bytes R, G, B, A per pixel. */
        private static ByteBuffer packRgba(int[] argb) {
            ByteBuffer out = ByteBuffer.allocateDirect(argb.length * 4);
            for (int p : argb) {
                out.put((byte) (p >> 16)).put((byte) (p >> 8)).put((byte) p).put((byte) (p >>> 24));
            }
            return out;
        }

        /** I420: full-size Y, then U and V at half width and height (BT.601, full range). */
        private static ByteBuffer packI420(int[] argb, int w, int h) {
            int cw = w / 2;
            int ch = h / 2;
            ByteBuffer out = ByteBuffer.allocateDirect(w * h * 3 / 2);
            for (int i = 0; i < w * h; i++) {
                int p = argb[i];
                out.put((byte) luma((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
            }
            int uStart = w * h;
            int vStart = uStart + cw * ch;
            for (int y = 0; y < ch; y++) {
                for (int x = 0; x < cw; x++) {
                    int p = argb[(2 * y) * w + 2 * x];
                    int r = (p >> 16) & 0xFF;
                    int g = (p >> 8) & 0xFF;
                    int b = p & 0xFF;
                    out.put(uStart + y * cw + x, (byte) clamp(128 + (-43 * r - 85 * g + 128 * b) / 256));
                    out.put(vStart + y * cw + x, (byte) clamp(128 + (128 * r - 107 * g - 21 * b) / 256));
                }
            }
            return out;
        }

        private static int luma(int r, int g, int b) {
            return clamp((77 * r + 150 * g + 29 * b) / 256);
        }

        private static int clamp(int v) {
            return Math.max(0, Math.min(255, v));
        }
    }
}
