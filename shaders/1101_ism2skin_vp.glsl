// Models, skinned.
mat4 Skin()
{
    return JointMatrix[int(vinBlendIndices.x)] * vinBlendWeight.x
         + JointMatrix[int(vinBlendIndices.y)] * vinBlendWeight.y
         + JointMatrix[int(vinBlendIndices.z)] * vinBlendWeight.z
         + JointMatrix[int(vinBlendIndices.w)] * vinBlendWeight.w;
}

// Normal, tangent and binormal through the given matrix.
void Frame(mat4 m)
{
    voutNormal = normalize((vec4(vinNormal.xyz, 0.0) * m).xyz);
    voutTangent = normalize((vec4(vinTangent.xyz, 0.0) * m).xyz);
    voutBinormal = normalize(cross(voutTangent, voutNormal));
}

// The eye seen from the vertex, in tangent space and as direction and distance.
void Eye()
{
    vec3 eye = (View * vec4(EyePosition.xyz, 1.0)).xyz;
    vec3 d = eye - voutPosition.xyz;
    voutDispEyePosition = vec4(dot(d, voutTangent), dot(d, voutBinormal), dot(d, voutNormal), 0.0);
    voutEyePosition = vec4(normalize(d), length(d));
}

// The tint with a bluish rim where the surface turns away from the eye.
void Rim(vec4 p)
{
    vec3 viewDir = normalize(vec4(p.xyz, 1.0) * ModelView).xyz;
    float r = abs(1.0 - dot(voutNormal, -viewDir));
    r = r * r * r;
    voutColor = modColor * vec4((vinColor.rgb + vec3(0.8, 0.8, 1.0) * r) / 3.0, vinColor.a);
}

void main()
{
    vec4 p = vec4(vinPosition, 1.0);
    mat4 skin = Skin();
    vec4 skinned = p * skin;
    gl_Position = vec4(skinned.xyz, 1.0) * ModelViewProjection;
    Frame(skin * ModelView);
    voutPosition = p * (skin * ModelView);
    voutTexCoord = vec2(vinNormal.w, vinTangent.w);
    Rim(skinned);
    Eye();
}
